#include "KeynessMeasures.h"

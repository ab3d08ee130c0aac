#include "Scoring.h"

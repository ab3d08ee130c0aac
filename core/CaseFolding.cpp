#include "CaseFolding.h"

#include "EffectMeasures.h"

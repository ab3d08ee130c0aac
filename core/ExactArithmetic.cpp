#include "ExactArithmetic.h"

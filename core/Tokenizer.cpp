#include "Tokenizer.h"

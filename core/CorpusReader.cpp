#include "CorpusReader.h"

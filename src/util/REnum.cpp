// REnum is all templates (see REnum.h); this file keeps the one-pair-per-class layout and
// checks that the header stands on its own.
#include "util/REnum.h"

// ChancedPair is a class template (see ChancedPair.h); this file keeps the one-pair-per-
// class layout and checks that the header stands on its own.
#include "util/ChancedPair.h"

template class ChancedPair<int>;

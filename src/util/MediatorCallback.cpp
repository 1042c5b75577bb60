// MediatorCallback is a class template (see MediatorCallback.h); this file keeps the one-
// pair-per-class layout and checks that the header stands on its own.
#include "util/MediatorCallback.h"

#include "util/SingleClickCommand.h"

template class MediatorCallback<SingleClickCommand>;

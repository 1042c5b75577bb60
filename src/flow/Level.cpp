// Level holds only static state, defined inline in its header.
#include "flow/Level.h"
#include "platform/core/GameObject.h"

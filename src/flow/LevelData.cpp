// LevelData holds only static state, defined inline in its header.
#include "flow/LevelData.h"

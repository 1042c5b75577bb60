// IMenu is a pure interface; this file anchors it in the game library.
#include "ui/IMenu.h"

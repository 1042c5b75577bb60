// Builds its VFX at Start, so scene files may set the template after the object wakes.
#include "util/VFXcaster.h"

#include "platform/core/Registry.h"

REGISTER_COMPONENT(VFXcaster);

void VFXcaster::Start() { _VFX.emplace(_VFXprefab); }

void VFXcaster::Fields(FieldVisitor& v) { v("_VFXprefab", _VFXprefab); }

// Builds its VFX at Start, so scene files may set the template after the object wakes.
#include "util/VFXcaster.h"

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
void VFXcaster::Start() { _VFX.emplace(_VFXprefab); }

void VFXcaster::Fields(FieldVisitor& v) { v("_VFXprefab", _VFXprefab); }

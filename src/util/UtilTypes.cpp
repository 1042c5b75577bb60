// Making a component here instantiates its field visits, which need the complete types
// its references name: hence the headers its own source file reads.
#include "util/UtilTypes.h"

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Registry.h"
#include "util/VFXcaster.h"

void RegisterUtilTypes() {
  ComponentRegistry::Register<VFXcaster>("VFXcaster");
}

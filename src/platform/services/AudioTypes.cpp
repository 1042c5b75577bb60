// Making a component here instantiates its field visits, which need the complete types
// its references name: hence the headers its own source file reads.
#include "platform/services/AudioTypes.h"

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Registry.h"
#include "platform/services/Audio.h"
#include "platform/services/Backends.h"
#include "platform/services/ServiceState.h"

void RegisterAudioTypes() {
  ComponentRegistry::Register<AudioSource>("AudioSource");
  ComponentRegistry::Register<AudioListener>("AudioListener");
}

#include "ui/AudioListenerFix.h"

#include "platform/Audio.h"
#include "platform/GameObject.h"
#include "platform/Registry.h"
#include "platform/Services.h"

REGISTER_COMPONENT(AudioListenerFix);

void AudioListenerFix::Start() {
  for (AudioListener* listener : FindObjectsOfType<AudioListener>()) Debug::Log(listener->gameObject.name);
}

/*
 * Searches once, in Start, and logs from that result, so listeners appearing later go unreported.
 */
#include "ui/AudioListenerFix.h"

#include "platform/services/Audio.h"
#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/services/Services.h"

void AudioListenerFix::Start() {
  for (AudioListener* listener : FindObjectsOfType<AudioListener>()) Debug::Log(listener->gameObject.name);
}

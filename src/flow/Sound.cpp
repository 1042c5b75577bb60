#include "flow/Sound.h"

#include "platform/services/Audio.h"

// `source` is left out on purpose: the audio manager makes it, a scene file cannot set it.
void Sound::Fields(FieldVisitor& v) {
  v("name", name);
  v("clip", clip);
  v("loop", loop);
  v("volume", volume);
  v("pitch", pitch);
}

// One entry of the audio manager's sound table: a named clip with its loop flag, volume
// and pitch, and the audio source made for it when the manager is created.
#pragma once

#include "platform/core/Fields.h"

#include <string>

class AudioSource;

class Sound {
 public:
  std::string name;  ///< the name the sound is played by
  std::string clip;  ///< name of a registered AudioClip
  bool loop = false;
  float volume = 1;  ///< 0..1
  float pitch = 1;   ///< 0.1..3
  Ref<AudioSource> source;  ///< made by the audio manager; not a scene field

  void Fields(FieldVisitor& v);
};

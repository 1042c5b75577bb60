// The background theme, made by the game's own code at start-up: a bright looping tune of
// two sections (melody over a bass line, the second answering the first) rendered into a
// mono clip named "Theme".
#pragma once

#include "platform/services/Audio.h"

#include <memory>

class ThemeSynthesizer {
 public:
  static constexpr const char* kClipName = "Theme";
  /// Renders the tune: two 8 s sections at `sampleRate`, samples in -1..1, starting and
  /// ending in silence so that it loops without a click.
  static std::shared_ptr<const AudioClip> Render(int sampleRate = 22050);
  /// Registers the rendered tune as "Theme" unless a clip of that name already exists.
  static void EnsureRegistered();
};

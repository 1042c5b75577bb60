// The game's short sound effects, made by its own code like the theme: each one a few
// tenths of a second of plucked tones, sweeps and filtered noise, rendered once into a mono
// clip and registered under its name ("SfxEat", "SfxMerge", ...).
#pragma once

#include "platform/services/Audio.h"

#include <memory>
#include <string_view>
#include <vector>

class SfxSynthesizer {
 public:
  /// The clip names, one per effect.
  static const std::vector<std::string_view>& ClipNames();
  /// Renders one effect; throws std::invalid_argument for a name not in ClipNames().
  static std::shared_ptr<const AudioClip> Render(std::string_view clipName, int sampleRate = 22050);
  /// Registers every effect that is not registered yet.
  static void EnsureRegistered();
};

// The game's sound effects beside the theme: named events that any code can trigger
// ("Eat", "Merge", "Key", "Gate", "RoadEnter", "Shot", "RobberHit", "RobberDown", "Death",
// "Win", "Fail"). It sits on the audio manager's object, so it lives as long as that one
// does, and plays through a few audio sources of its own so that quick effects overlap
// instead of cutting each other off. The player's sound switch mutes effects and theme.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/SceneSingleton.h"
#include "platform/core/Fields.h"

#include <string_view>
#include <vector>

class AudioSource;

class GameSounds : public Component, public SceneSingleton<GameSounds, SingletonRule::FirstStaysObjectKept> {
 public:
  float volume = 0.8f;          ///< effects' volume, 0..1
  float mergePitchStep = 2.0f;  ///< semitones the merge sound rises per merge of one cascade
  float maxMergePitch = 2.0f;   ///< playback-speed cap of the rising merge sound
  int voices = 6;               ///< effects that can sound at once

  /// The surviving instance, or nullptr (a test bed without one plays nothing).
  /// The event names, in a fixed order.
  static const std::vector<std::string_view>& EventNames();

  /// Plays the event's effect at `pitch` (playback speed) unless sound is switched off or
  /// there is no instance. An unknown event name throws std::invalid_argument.
  static void Play(std::string_view event, float pitch = 1.0f);
  /// The merge sound for the `step`-th merge of a cascade (0 for the first): each one
  /// `mergePitchStep` semitones above the one before.
  static void PlayMerge(int step);
  /// Applies the sound switch to the theme and the effects (after the player flips it).
  static void ApplySettings();
  /// How often the event's effect has started since this instance woke.
  int PlayCount(std::string_view event) const;

  void Awake() override;
  void OnDestroy() override;
  void Fields(FieldVisitor& v) override;

 private:
  void PlayClip(std::string_view event, float pitch);
  std::vector<Ref<AudioSource>> _sources;
  std::vector<int> _counts;  // by EventNames() index
  std::size_t _next = 0;
  bool _isDuplicate = false;
};

// The player's switches that are not progress: sound on/off and haptics on/off, kept in a
// file of their own ("settings.json" in the data folder) beside the progress preferences,
// which stay exactly their four keys. Read once per data folder; written at every change.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

class GameSettings {
 public:
  static bool SoundOn();
  static bool HapticsOn();
  /// Stores the switch and saves the file at once (all or nothing); a save that fails is
  /// logged and the switch still holds for this run.
  static void SetSoundOn(bool on);
  static void SetHapticsOn(bool on);

  /// The largest settings file that is read; the game's own is about forty bytes.
  static constexpr std::uintmax_t kMaxFileBytes = 64 * 1024;
  /// The settings file of the running engine's data folder.
  static std::filesystem::path File();
  /// Forgets what was read, so the next question reads the file again (tests, a new engine).
  static void Reset();
};

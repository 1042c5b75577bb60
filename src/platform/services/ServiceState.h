// The service facades' state for one engine: the backends (preferences, haptics,
// analytics, audio), the audio clips registered by name, the haptics switch, the folders,
// the frame-rate goal and the quit request. Each engine owns one; the facades in
// Services.h and Audio.h read the current engine's.
#pragma once

#include "platform/base/AtomicFile.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class PrefsBackend;
class HapticsBackend;
class AnalyticsBackend;
class AudioBackend;
struct AudioClip;

inline constexpr int kDefaultTargetFrameRate = 60;

struct ServiceState {
  ServiceState();
  ~ServiceState();
  ServiceState(const ServiceState&) = delete;
  ServiceState& operator=(const ServiceState&) = delete;

  std::optional<FolderLock> dataLock;  // held while the engine runs; released after prefs
  std::unique_ptr<PrefsBackend> prefs;
  std::unique_ptr<HapticsBackend> haptics;
  std::unique_ptr<AnalyticsBackend> analytics;
  std::unique_ptr<AudioBackend> audio;
  /// AudioClip::Register/Find. Clips are immutable, so a clip made once (the game's
  /// synthesised sounds) may be registered with every engine of a process.
  std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips;
  bool hapticsEnabled = true;  // the player's switch (Haptics::SetEnabled)

  std::filesystem::path dataFolderSetting;  // the engine's configuration; empty: the default
  std::filesystem::path dataFolder;         // resolved and created on first use
  bool headless = true;
  int targetFrameRate = kDefaultTargetFrameRate;
  bool quitRequested = false;
};

namespace services_internal {
/// The current engine's state; throws std::logic_error when no engine is current.
ServiceState& S();
ServiceState* SOrNull();
/// $XDG_DATA_HOME/tallysnake, else ~/.local/share/tallysnake, else ./tallysnake-data.
std::filesystem::path DefaultDataFolder();
}  // namespace services_internal

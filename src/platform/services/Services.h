// Services that game code reaches through static facades: preferences, haptics,
// analytics and application settings (the log, random and screen facades come from the
// layers below and are included here for the game's convenience). Each facade talks to
// a backend in the ServiceState the running Engine owns, so tests swap in their own.
// Layer services/: prefs, haptics, analytics, audio. May include base/ and core/.
#pragma once

#include "platform/base/Log.h"
#include "platform/base/Math.h"
#include "platform/base/Random.h"
#include "platform/core/Screen.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// --- preferences -------------------------------------------------------------------

/// The integer preference store ("prefs.json" in the data folder, a JSON object of
/// integers). Every write rewrites the file atomically. A file whose bytes were read whole
/// but are not JSON is kept aside as "prefs.json.corrupt" and the store starts from
/// defaults; a file that cannot be read is never touched (defaults in memory, no saves).
class Prefs {
 public:
  static int GetInt(std::string_view key, int defaultValue = 0);
  static void SetInt(std::string_view key, int value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  /// Why progress is not being saved right now, in a few words for the player ("" while
  /// saves work): "the save file cannot be read", "another copy of the game is running",
  /// "the last save failed: No space left on device". The log has the details.
  static std::string SaveProblem();
};

class PrefsBackend {
 public:
  virtual ~PrefsBackend() = default;
  virtual std::optional<int> Get(std::string_view key) const = 0;
  virtual void Set(std::string_view key, int value) = 0;
  virtual void Delete(std::string_view key) = 0;
  /// See Prefs::SaveProblem; stores that cannot fail say "".
  virtual std::string SaveProblem() const { return {}; }
  /// While held, Set and Delete change the values at once and the store writes them when
  /// the hold ends (or when WritePending is called), once for all the changes made
  /// meanwhile. The engine holds writes for the length of a frame: a frame that changes
  /// several keys costs one atomic write, made before the frame returns, so that a kill
  /// after the frame loses none of them. Stores that write nothing ignore both.
  virtual void HoldWrites(bool hold) { (void)hold; }
  virtual void WritePending() {}
};

// --- haptics -------------------------------------------------------------------------

class Haptics {
 public:
  static void Light();
  static void Heavy();
  /// The player's haptics switch: while off, pulses are dropped. It belongs to the running
  /// engine and starts on; without an engine SetEnabled does nothing and Enabled is true.
  static void SetEnabled(bool enabled);
  static bool Enabled();
};

/// One rumble the game asked for in a frame (FrameOutput::haptics).
struct HapticPulse {
  bool heavy = false;
  bool operator==(const HapticPulse&) const = default;
};

class HapticsBackend {
 public:
  virtual ~HapticsBackend() = default;
  virtual void Pulse(bool heavy) = 0;
};

// --- analytics -----------------------------------------------------------------------

/// The analytics service. Every event is appended as one JSON line to "analytics.jsonl"
/// in the data folder: {"frame":120,"type":"design","name":"LevelFailed","value":1} or
/// {"frame":3,"type":"level_start","level":1}.
class Analytics {
 public:
  static bool IsInitialized();
  static void DesignEvent(std::string_view name, float value);
  static void LevelStarted(int level);
};

class AnalyticsBackend {
 public:
  virtual ~AnalyticsBackend() = default;
  virtual bool IsInitialized() const = 0;
  virtual void DesignEvent(std::string_view name, float value) = 0;
  virtual void LevelStarted(int level) = 0;
};

// --- application ----------------------------------------------------------

class Application {
 public:
  static int TargetFrameRate();
  static void SetTargetFrameRate(int fps);
  /// $XDG_DATA_HOME/tallysnake (or ~/.local/share/tallysnake), or --data-dir. Created on
  /// first use.
  static const std::filesystem::path& DataFolder();
  /// "assets/" of the game: scenes, templates, project.json.
  static const std::filesystem::path& AssetsFolder();
  static void Quit();
  static bool IsHeadless();
};

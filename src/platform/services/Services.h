// Services that game code reaches through static facades: preferences, log, random,
// haptics, analytics, screen and application settings. Each facade talks to a backend
// owned by the running Engine (Engine.h), so tests swap in their own.
#pragma once

#include "platform/base/Math.h"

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
};

// --- log ---------------------------------------------------------------------------

/// The game's log: plain lines, to stderr and to a capture buffer that tests read.
class Debug {
 public:
  static void Log(std::string_view line);
  /// Lines logged since the engine started (or since ClearCapture).
  static const std::vector<std::string>& Captured();
  static void ClearCapture();
  /// Debug lines (Utils::DrawLine): collected per frame, drawn by the renderer when
  /// debug drawing is on, cleared at the end of every frame.
  static void DrawLine(Vector3 from, Vector3 to, Color color = {1, 0, 0, 1});
  struct Line {
    Vector3 from, to;
    Color color;
  };
  static const std::vector<Line>& DebugLines();
  static bool DebugDrawEnabled();
  static void SetDebugDraw(bool on);
};

// --- random --------------------------------------------------------------------------

/// The shared random generator, seeded from --seed (else from the clock). Deterministic:
/// the same seed gives the same sequence on every machine.
class Random {
 public:
  static void InitState(std::uint64_t seed);
  /// Whole number in [minInclusive, maxExclusive); returns min when max <= min.
  static int Range(int minInclusive, int maxExclusive);
  /// Real number in [min, max], both ends included.
  static float Range(float minInclusive, float maxInclusive);
  /// Real number in [0, 1], both ends included.
  static float Value();
  /// A rotation drawn uniformly from all rotations.
  static Quaternion RotationUniform();
};

// --- haptics -------------------------------------------------------------------------

class Haptics {
 public:
  static void Light();
  static void Heavy();
  /// The player's haptics switch: while off, pulses are dropped (process-wide, default on).
  static void SetEnabled(bool enabled);
  static bool Enabled();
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

// --- screen and application ----------------------------------------------------------

/// Safe-area insets in drawable pixels: the edges that a notch, rounded corners or a home
/// bar cover, where the HUD must not go.
struct ScreenInsets {
  int top = 0, right = 0, bottom = 0, left = 0;
  bool operator==(const ScreenInsets&) const = default;
};

class Screen {
 public:
  /// Pixels of the drawable area (the canvas); 1080x1920 headless unless --screen says.
  static int Width();
  static int Height();
  /// Given on the command line (`--insets`) or by the platform; none by default. Never
  /// more than the screen: insets that would leave no safe area are cut to leave a
  /// pixel.
  static ScreenInsets SafeInsets();
  /// Dots per inch of the display the window is on; 0 when unknown (headless, offscreen).
  static float Dpi();
};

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

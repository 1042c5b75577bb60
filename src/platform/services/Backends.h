// The stock service backends the engine starts with. The window backend replaces some of
// them (audio, haptics); tests replace any.
#pragma once

#include "platform/services/Audio.h"
#include "platform/services/Services.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

/// prefs.json in `folder`: loaded at once; every write rewrites it atomically
/// (AtomicFile::Write). Bytes read whole that are not exactly one JSON object (a NUL byte
/// or anything after the object counts as damage; a leading UTF-8 byte order mark is
/// skipped with a log line) are logged, renamed to prefs.json.corrupt, and the store
/// starts empty. A file that cannot be read (an I/O error, not a regular file, over
/// kMaxPrefsFileBytes) is logged and left alone: the store starts empty and never saves
/// over it (SaveProblem says so). A key whose value is not an int is absent but written
/// back as the bytes it was; one nested deeper than kMaxPrefsNesting is absent and left
/// out of the next save, which first keeps the file as it was as prefs.json.corrupt.
std::unique_ptr<PrefsBackend> MakeFilePrefsBackend(const std::filesystem::path& folder);
std::unique_ptr<PrefsBackend> MakeMemoryPrefsBackend();

/// Appends one JSON line per event to analytics.jsonl in `folder`, with the frame number.
std::unique_ptr<AnalyticsBackend> MakeFileAnalyticsBackend(const std::filesystem::path& folder);

/// Keeps events in memory (tests read them back).
class MemoryAnalyticsBackend : public AnalyticsBackend {
 public:
  struct Event {
    std::string type;  ///< "design" or "level_start"
    std::string name;  ///< design events
    float value = 0;   ///< design events
    int level = 0;     ///< level_start
    long long frame = 0;
  };
  bool initialized = true;
  std::vector<Event> events;
  bool IsInitialized() const override { return initialized; }
  void DesignEvent(std::string_view name, float value) override;
  void LevelStarted(int level) override;
};

/// Counts pulses and keeps the frame's for the device (FrameOutput::haptics), which a
/// window rumbles and a headless run ignores.
class CountingHapticsBackend : public HapticsBackend {
 public:
  int light = 0;
  int heavy = 0;
  std::vector<HapticPulse> pending;  ///< since the engine last took them
  void Pulse(bool isHeavy) override {
    (isHeavy ? heavy : light)++;
    pending.push_back({isHeavy});
  }
};

/// The engine's own voices: each ends when its clip would have ended at its pitch (looping
/// ones never), so IsPlaying answers the same with and without a sound device; every
/// change is kept as an AudioCommand for the device (TakeCommands).
std::unique_ptr<AudioBackend> MakeSilentAudioBackend();

// A headless run that plays its sound into an SDL audio driver asked for by name, for
// recording it: SDL_AUDIODRIVER=disk writes the raw samples to SDL_DISKAUDIOFILE. The mix
// keeps step with the frames, not with the wall clock: frame N's audio commands take
// effect at sample N * kRate / fps exactly, however fast the frames run, so a recording
// can be laid beside the frames of the run that made it. SDL's audio thread waits for the
// frames it mixes, and the frames wait when they run more than a second ahead of it.
#pragma once

#include "platform/engine/Platform.h"

#include <chrono>
#include <memory>

/// True when the environment asks a headless run for sound: SDL_AUDIODRIVER is "disk".
bool HeadlessSoundAsked();

class HeadlessSoundPlatform final : public Platform {
 public:
  static constexpr int kRate = 44100;  ///< samples per second (sdl_audio::kRate); 32-bit float, two channels
  /// `stallAfter`: how long the frames wait for a driver that takes no samples at all
  /// before they go on without it (the run then exits 1 with a line on stderr).
  /// `startAfter`: how long the opened device stays paused before it starts, as a loaded
  /// machine may keep it (tests).
  explicit HeadlessSoundPlatform(int fps, std::chrono::milliseconds stallAfter = std::chrono::seconds(10),
                                 std::chrono::milliseconds startAfter = std::chrono::milliseconds(0));
  ~HeadlessSoundPlatform() override;

  /// Opens SDL's audio with the driver SDL_AUDIODRIVER names; false, with a line on
  /// stderr, when it cannot (an unwritable SDL_DISKAUDIOFILE, an unknown driver).
  bool Open() override;
  FrameInput PollInput(long long) override { return {}; }
  float FrameSeconds() override;
  void Present(const FrameOutput& output, bool last) override;
  /// Waits until every presented frame's sound has gone to the driver, then closes it.
  /// A disk file is then cut to the frames' samples: frames * kRate / fps, no more.
  void Close() override;
  int ExitCode() const override;

  /// The first sample of frame `frame` (0 first).
  long long FirstSample(long long frame) const;

 struct Impl;

 private:
  std::unique_ptr<Impl> _impl;
};

#include "platform/sdl/HeadlessSound.h"

#include "platform/sdl/AudioMixer.h"
#include "platform/sdl/SdlAudioOpen.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>

static_assert(HeadlessSoundPlatform::kRate == sdl_audio::kRate);

bool HeadlessSoundAsked() {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  return driver && std::string_view(driver) == "disk";
}

using sdl_audio::kChannels;

struct HeadlessSoundPlatform::Impl {
  int fps = 60;
  SDL_AudioDeviceID device = 0;
  bool audioStarted = false;
  int exitCode = 0;

  std::mutex mutex;
  std::condition_variable changed;
  struct Frame {
    long long firstSample;
    std::vector<AudioCommand> commands;
  };
  std::deque<Frame> frames;      // presented, their commands not yet applied by the mixer
  long long presented = 0;       // frames presented
  long long presentedEnd = 0;    // the sample just past the last presented frame
  long long mixed = 0;           // samples the callback has handed to the driver
  long long callbacks = 0;       // callbacks entered
  long long delivered = 0;       // samples of every callback, silence after the frames included
  bool draining = false;         // no more frames come: mix past the last one
  bool closing = false;          // the device goes: return at once
  bool stalled = false;          // the driver stopped taking samples: the frames go on without it

  // The audio thread's own (under `mutex` while it mixes).
  AudioMixer mixer{kRate};
  std::unordered_map<int, int> voices;  // the engine's voice -> the mixer's
  bool suspended = false;

  long long FirstSample(long long frame) const { return frame * kRate / fps; }

  std::chrono::milliseconds stallAfter{10000};
  std::chrono::milliseconds startAfter{0};

  /// Waits until `done`, for as long as the driver keeps taking samples: false once it has
  /// taken none for `stallAfter`. A driver slowed by a busy disk or a loaded machine still
  /// moves, and a bound on the whole wait took it for one that had stopped.
  template <class Done>
  bool WaitWhileTheDriverMoves(std::unique_lock<std::mutex>& lock, Done done) {
    while (!done()) {
      const long long mixedBefore = mixed, callbacksBefore = callbacks;
      if (!changed.wait_for(lock, stallAfter,
                            [&] { return done() || mixed != mixedBefore || callbacks != callbacksBefore; }))
        return false;
    }
    return true;
  }

  void Apply(const std::vector<AudioCommand>& commands) {
    for (const AudioCommand& c : commands) {
      switch (c.kind) {
        case AudioCommand::Kind::Start: voices[c.voice] = mixer.Start(c.clip, c.loop, c.volume, c.pitch); break;
        case AudioCommand::Kind::Stop:
          if (auto it = voices.find(c.voice); it != voices.end()) {
            mixer.Stop(it->second);
            voices.erase(it);
          }
          break;
        case AudioCommand::Kind::Params:
          if (auto it = voices.find(c.voice); it != voices.end()) mixer.SetParams(it->second, c.volume, c.pitch, c.loop);
          break;
        case AudioCommand::Kind::Suspend: suspended = true; break;
        case AudioCommand::Kind::Resume: suspended = false; break;
      }
    }
    if (voices.size() > 256)
      for (auto it = voices.begin(); it != voices.end();) it = mixer.IsPlaying(it->second) ? std::next(it) : voices.erase(it);
  }

  void Mix(float* out, int count) {
    std::unique_lock lock(mutex);
    ++callbacks;
    delivered += count;
    changed.notify_all();
    const long long from = mixed, to = mixed + count;
    changed.wait(lock, [&] { return presentedEnd >= to || draining || closing; });
    if (closing) {
      std::memset(out, 0, sizeof(float) * kChannels * static_cast<std::size_t>(count));
      return;
    }
    // Frames start inside the buffer: mix up to each one, then apply its commands.
    long long at = from;
    while (at < to) {
      while (!frames.empty() && frames.front().firstSample <= at) {
        Apply(frames.front().commands);
        frames.pop_front();
      }
      const long long next = frames.empty() ? to : std::min(to, frames.front().firstSample);
      float* part = out + (at - from) * kChannels;
      const int n = static_cast<int>(next - at);
      if (suspended)
        std::memset(part, 0, sizeof(float) * kChannels * static_cast<std::size_t>(n));
      else
        mixer.Mix(part, n, kChannels);
      at = next;
    }
    mixed = to;
    changed.notify_all();
  }
};

namespace {

void Stalled(HeadlessSoundPlatform::Impl& m) {
  if (m.stalled) return;
  m.stalled = true;
  m.exitCode = 1;
  std::fprintf(stderr, "tallysnake: the sound driver took no samples for %g s; the recording is cut short\n",
               static_cast<double>(m.stallAfter.count()) / 1000.0);
}

/// Moves the file's bytes from `count` on to its start, and shortens it by `count`.
void DropLeadingBytes(const std::filesystem::path& file, std::uintmax_t count) {
  std::vector<char> bytes;
  {
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(count));
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

HeadlessSoundPlatform::HeadlessSoundPlatform(int fps, std::chrono::milliseconds stallAfter,
                                             std::chrono::milliseconds startAfter)
    : _impl(std::make_unique<Impl>()) {
  _impl->fps = fps > 0 ? fps : 60;
  _impl->stallAfter = stallAfter;
  _impl->startAfter = startAfter;
}

HeadlessSoundPlatform::~HeadlessSoundPlatform() { Close(); }

float HeadlessSoundPlatform::FrameSeconds() { return 1.0f / static_cast<float>(_impl->fps); }
int HeadlessSoundPlatform::ExitCode() const { return _impl->exitCode; }
long long HeadlessSoundPlatform::FirstSample(long long frame) const { return _impl->FirstSample(frame); }

bool HeadlessSoundPlatform::Open() {
  Impl& m = *_impl;
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "tallysnake: SDL_AUDIODRIVER=%s: the sound driver cannot start: %s\n", driver ? driver : "",
                 SDL_GetError());
    m.exitCode = 1;
    return false;
  }
  m.audioStarted = true;
  m.device = sdl_audio::OpenMixDevice(
      [](void* user, Uint8* stream, int length) {
        static_cast<Impl*>(user)->Mix(reinterpret_cast<float*>(stream),
                                      length / static_cast<int>(sizeof(float) * kChannels));
      },
      &m);
  if (m.device == 0) {
    const char* file = std::getenv("SDL_DISKAUDIOFILE");
    std::fprintf(stderr, "tallysnake: SDL_AUDIODRIVER=%s (SDL_DISKAUDIOFILE=%s): the sound device cannot be opened: %s\n",
                 driver ? driver : "", file ? file : "sdlaudio.raw", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m.audioStarted = false;
    m.exitCode = 1;
    return false;
  }
  if (m.startAfter.count() > 0) std::this_thread::sleep_for(m.startAfter);
  SDL_PauseAudioDevice(m.device, 0);
  return true;
}

void HeadlessSoundPlatform::Present(const FrameOutput& output, bool) {
  Impl& m = *_impl;
  if (!m.device) return;
  std::unique_lock lock(m.mutex);
  if (m.stalled) return;
  m.frames.push_back({m.FirstSample(m.presented), output.audio});
  ++m.presented;
  m.presentedEnd = m.FirstSample(m.presented);
  m.changed.notify_all();
  // Bounded: a run much faster than the driver waits for it, but not for a driver that
  // stopped taking samples.
  if (!m.WaitWhileTheDriverMoves(lock, [&] { return m.presentedEnd - m.mixed <= kRate; })) Stalled(m);
}

void HeadlessSoundPlatform::Close() {
  Impl& m = *_impl;
  if (m.device) {
    {
      std::unique_lock lock(m.mutex);
      m.draining = true;
      m.changed.notify_all();
      // The driver writes a buffer after its callback returns: once the next callback is
      // entered, the buffer holding the last frame's samples is in the file.
      if (!m.WaitWhileTheDriverMoves(lock, [&] { return m.mixed >= m.presentedEnd; })) {
        Stalled(m);
      } else {
        const long long after = m.callbacks;
        if (!m.WaitWhileTheDriverMoves(lock, [&] { return m.callbacks > after; })) Stalled(m);
      }
      m.closing = true;
      m.changed.notify_all();
    }
    SDL_CloseAudioDevice(m.device);
    m.device = 0;
    // The driver writes silence before our first callback (a device opens paused, and its
    // thread runs before we can start it: on a loaded machine, buffers of it) and goes on
    // writing buffers of silence after the frames until it stops. Everything between came
    // from the callback, so the file is cut to the frames' own samples at both ends, and
    // frame N's sound starts at sample N * rate / fps whatever the machine's load.
    if (HeadlessSoundAsked()) {
      const char* named = std::getenv("SDL_DISKAUDIOFILE");
      const std::filesystem::path file = named && *named ? named : "sdlaudio.raw";
      constexpr auto kFrameBytes = static_cast<std::uintmax_t>(kChannels * sizeof(float));
      const auto bytes = static_cast<std::uintmax_t>(m.presentedEnd) * kFrameBytes;
      std::error_code ec;
      const std::uintmax_t size = std::filesystem::is_regular_file(file, ec) ? std::filesystem::file_size(file, ec) : 0;
      const std::uintmax_t fromCallbacks = static_cast<std::uintmax_t>(m.delivered) * kFrameBytes;
      if (!ec && size > fromCallbacks) DropLeadingBytes(file, size - fromCallbacks);
      if (!ec && std::filesystem::file_size(file, ec) > bytes) std::filesystem::resize_file(file, bytes, ec);
    }
  }
  if (m.audioStarted) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m.audioStarted = false;
  }
}

// A headless bot level recorded through SDL's disk driver: the effects of eating, merging,
// the key, a shot and the win lie in the file exactly at the samples of the frames that
// started them, and the file covers every frame of the run.
#include "bot/Autopilot.h"
#include "app/FrameLoop.h"
#include "platform/core/GameObject.h"
#include "platform/engine/Engine.h"
#include "platform/sdl/AudioMixer.h"
#include "platform/sdl/HeadlessSound.h"
#include "platform/services/Backends.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kSamplesPerFrame = HeadlessSoundPlatform::kRate / 60;

/// The environment of one test, put back as it was after it.
class Env {
 public:
  void Set(const char* name, const std::string& value) {
    if (!_saved.count(name)) {
      const char* old = std::getenv(name);
      _saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv(name, value.c_str(), 1);
  }
  ~Env() {
    for (const auto& [name, value] : _saved) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> _saved;
};

struct Made {
  long long frame;
  AudioCommand command;
};

/// The headless sound device, noting each voice the frames start.
class Listening final : public Platform {
 public:
  bool Open() override { return sound.Open(); }
  FrameInput PollInput(long long frame) override { return sound.PollInput(frame); }
  float FrameSeconds() override { return sound.FrameSeconds(); }
  void Present(const FrameOutput& output, bool last) override {
    for (const AudioCommand& c : output.audio) commands.push_back({frames, c});
    ++frames;
    sound.Present(output, last);
  }
  void Close() override { sound.Close(); }
  int ExitCode() const override { return sound.ExitCode(); }

  HeadlessSoundPlatform sound{60};
  std::vector<Made> commands;  // every frame's, in order
  long long frames = 0;
};

/// The run's sound as the frames made it, mixed here frame by frame without a device:
/// frame N's commands at sample N * rate / fps. `without`: the index in `commands` of a
/// Start left out, with everything later done to its voice. Left channel, `count` samples.
std::vector<float> Replay(const std::vector<Made>& commands, long long count, std::size_t without = SIZE_MAX) {
  AudioMixer mixer(HeadlessSoundPlatform::kRate);
  std::map<int, int> voices;
  const int skipped = without < commands.size() ? commands[without].command.voice : -1;
  std::vector<float> left(static_cast<std::size_t>(count)), stereo(2 * kSamplesPerFrame);
  std::size_t next = 0;
  for (long long frame = 0; frame * kSamplesPerFrame < count; ++frame) {
    for (; next < commands.size() && commands[next].frame == frame; ++next) {
      const AudioCommand& c = commands[next].command;
      if (next >= without && c.voice == skipped && c.kind != AudioCommand::Kind::Suspend &&
          c.kind != AudioCommand::Kind::Resume)
        continue;
      if (c.kind == AudioCommand::Kind::Start) voices[c.voice] = mixer.Start(c.clip, c.loop, c.volume, c.pitch);
      if (c.kind == AudioCommand::Kind::Stop && voices.count(c.voice)) mixer.Stop(voices[c.voice]);
      if (c.kind == AudioCommand::Kind::Params && voices.count(c.voice))
        mixer.SetParams(voices[c.voice], c.volume, c.pitch, c.loop);
    }
    mixer.Mix(stereo.data(), kSamplesPerFrame, 2);
    for (int i = 0; i < kSamplesPerFrame && frame * kSamplesPerFrame + i < count; ++i)
      left[static_cast<std::size_t>(frame * kSamplesPerFrame + i)] = stereo[static_cast<std::size_t>(i) * 2];
  }
  return left;
}

/// The first sample at which `a` and `b` differ, or -1.
long long FirstDifference(const std::vector<float>& a, const std::vector<float>& b) {
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) return static_cast<long long>(i);
  return -1;
}

/// The first sample the voice puts into a mix of its own.
long long FirstSound(const AudioCommand& c) {
  AudioMixer mixer(HeadlessSoundPlatform::kRate);
  mixer.Start(c.clip, false, c.volume, c.pitch);
  std::vector<float> stereo(2);
  for (long long i = 0; i < HeadlessSoundPlatform::kRate; ++i) {
    mixer.Mix(stereo.data(), 1, 2);
    if (stereo[0] != 0) return i;
  }
  return -1;
}

TEST(HeadlessSound, ARecordedBotLevelHasEachEffectAtTheSampleOfItsFrame) {
  const fs::path folder = fs::temp_directory_path() / ("tally-sound-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path file = folder / "level.raw";
  Env env;
  env.Set("SDL_AUDIODRIVER", "disk");
  env.Set("SDL_DISKAUDIOFILE", file.string());
  env.Set("SDL_DISKAUDIODELAY", "0");  // as fast as the frames come, not in real time
  ASSERT_TRUE(HeadlessSoundAsked());

  EngineConfig config;
  config.headless = true;
  config.inMemoryServices = true;
  config.echoLogToStderr = false;
  config.seedGiven = true;
  config.seed = 1;
  Listening device;
  long long framesRun = 0;
  {
    Engine engine(config);
    auto analytics = std::make_unique<MemoryAnalyticsBackend>();
    MemoryAnalyticsBackend& events = *analytics;
    engine.SetAnalyticsBackend(std::move(analytics));
    engine.LoadSceneNow("StartMenuScene");
    Autopilot bot(config.seed + 1);
    FrameLoop loop;
    loop.input = [&](long long frame, const FrameInput& input) { return bot.Next(frame, input); };
    loop.frames = 60LL * 600;
    loop.done = [&] {
      for (const auto& e : events.events)
        if (e.name == "LevelCompleted" || e.name == "LevelFailed") return true;
      return false;
    };
    ASSERT_EQ(RunFrames(engine, device, loop, &framesRun), 0);
    ASSERT_FALSE(events.events.empty());
    ASSERT_EQ(events.events.back().name, "LevelCompleted") << "the bot wins level 1 with seed 1";
  }
  ASSERT_EQ(device.frames, framesRun);

  std::ifstream in(file, std::ios::binary);
  std::vector<float> stereo(fs::file_size(file) / sizeof(float));
  in.read(reinterpret_cast<char*>(stereo.data()), static_cast<std::streamsize>(stereo.size() * sizeof(float)));
  std::vector<float> left(stereo.size() / 2);
  for (std::size_t i = 0; i < left.size(); ++i) left[i] = stereo[i * 2];
  // Every frame's samples and nothing after them.
  EXPECT_EQ(static_cast<long long>(left.size()), framesRun * kSamplesPerFrame);
  EXPECT_EQ(framesRun, 1659) << "level 1 with seed 1 (a road ridden at 18 units a second, the autopilot finding its way round wallets): the win panel's frame and the one after";

  // The file is that mix, sample for sample: every voice started at its frame's sample.
  const long long covered = framesRun * kSamplesPerFrame;
  const std::vector<float> mix = Replay(device.commands, covered);
  EXPECT_EQ(FirstDifference(left, mix), -1) << "frame " << FirstDifference(left, mix) / kSamplesPerFrame;

  // Each effect, found in the file: without it the mix differs first where its own sound
  // begins, in the frame that started it, whatever plays beside it (the theme, the gate
  // with the key, an eat in the frame after a merge).
  std::map<std::string, int> found;
  for (std::size_t k = 0; k < device.commands.size(); ++k) {
    const Made& s = device.commands[k];
    if (s.command.kind != AudioCommand::Kind::Start) continue;
    const std::string& name = s.command.clip->name;
    if (name != "SfxEat" && name != "SfxMerge" && name != "SfxKey" && name != "SfxShot" && name != "SfxWin") continue;
    const long long expected = s.frame * kSamplesPerFrame;
    ASSERT_EQ(device.sound.FirstSample(s.frame), expected);
    const long long first = FirstSound(s.command);
    ASSERT_GE(first, 0) << name;
    const long long end = std::min(covered, expected + first + 1);
    EXPECT_EQ(FirstDifference(std::vector<float>(left.begin(), left.begin() + end), Replay(device.commands, end, k)),
              expected + first)
        << name << " started in frame " << s.frame;
    ++found[name];
  }
  for (const char* effect : {"SfxEat", "SfxMerge", "SfxKey", "SfxShot", "SfxWin"})
    EXPECT_GT(found[effect], 0) << effect << " never played";
  EXPECT_EQ(found["SfxKey"], 1);
  EXPECT_EQ(found["SfxWin"], 1);
  EXPECT_EQ(found["SfxShot"], 8) << "the shots of the finish";
  fs::remove_all(folder);
}

}  // namespace

// A driver slowed down (a busy disk, a loaded machine) still takes its samples, a buffer at
// a time: the frames wait for it as long as it moves, and the recording is whole. Each
// buffer here takes 40 ms, so draining the second of sound the frames run ahead takes
// about 1.7 s, longer than the 1 s after which a driver that takes nothing counts as stopped.
TEST(HeadlessSound, ADriverThatIsSlowButKeepsTakingSamplesIsWaitedFor) {
  const fs::path folder = fs::temp_directory_path() / ("tally-slow-sound-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path file = folder / "slow.raw";
  Env env;
  env.Set("SDL_AUDIODRIVER", "disk");
  env.Set("SDL_DISKAUDIOFILE", file.string());
  env.Set("SDL_DISKAUDIODELAY", "40");
  constexpr long long kFrames = 80;
  {
    HeadlessSoundPlatform sound(60, std::chrono::seconds(1));
    ASSERT_TRUE(sound.Open());
    for (long long frame = 0; frame < kFrames; ++frame) sound.Present(FrameOutput{}, frame + 1 == kFrames);
    sound.Close();
    EXPECT_EQ(sound.ExitCode(), 0) << "the driver never stopped taking samples";
  }
  EXPECT_EQ(static_cast<long long>(fs::file_size(file)), kFrames * kSamplesPerFrame * 2 * static_cast<long long>(sizeof(float)));
  fs::remove_all(folder);
}

// A device opens paused and its thread writes silence until it is started; on a loaded
// machine that is buffers of it before the first frame. The recording still starts with
// frame 0's first sample.
TEST(HeadlessSound, SilenceTheDriverWroteBeforeTheDeviceStartedIsNotInTheRecording) {
  const fs::path folder = fs::temp_directory_path() / ("tally-late-sound-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path file = folder / "late.raw";
  Env env;
  env.Set("SDL_AUDIODRIVER", "disk");
  env.Set("SDL_DISKAUDIOFILE", file.string());
  env.Set("SDL_DISKAUDIODELAY", "0");
  auto tone = std::make_shared<AudioClip>();
  tone->name = "tone";
  tone->samples.resize(HeadlessSoundPlatform::kRate);
  for (std::size_t i = 0; i < tone->samples.size(); ++i) tone->samples[i] = 0.25f + 0.5f * static_cast<float>(i % 7) / 7;
  AudioCommand start;
  start.voice = 1;
  start.clip = tone;
  constexpr long long kFrames = 30;
  std::vector<Made> commands{{0, start}};
  {
    HeadlessSoundPlatform sound(60, std::chrono::seconds(10), std::chrono::milliseconds(200));
    ASSERT_TRUE(sound.Open());
    for (long long frame = 0; frame < kFrames; ++frame) {
      FrameOutput output;
      if (frame == 0) output.audio.push_back(start);
      sound.Present(output, frame + 1 == kFrames);
    }
    sound.Close();
    EXPECT_EQ(sound.ExitCode(), 0);
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<float> stereo(fs::file_size(file) / sizeof(float));
  in.read(reinterpret_cast<char*>(stereo.data()), static_cast<std::streamsize>(stereo.size() * sizeof(float)));
  std::vector<float> left(stereo.size() / 2);
  for (std::size_t i = 0; i < left.size(); ++i) left[i] = stereo[i * 2];
  ASSERT_EQ(static_cast<long long>(left.size()), kFrames * kSamplesPerFrame);
  EXPECT_NE(left[0], 0.0f) << "the tone starts at the recording's first sample";
  EXPECT_EQ(FirstDifference(left, Replay(commands, kFrames * kSamplesPerFrame)), -1);
  fs::remove_all(folder);
}

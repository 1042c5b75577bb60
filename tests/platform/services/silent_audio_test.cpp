// The silent audio backend keeps time as if it played: a voice ends when its clip, at its
// pitch, would have ended; looping voices never end by themselves.
#include "platform/services/Audio.h"
#include "platform/services/Backends.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

std::shared_ptr<const AudioClip> ClipOfSeconds(float seconds) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = "test";
  clip->sampleRate = 100;
  clip->samples.assign(static_cast<std::size_t>(seconds * 100), 0.0f);
  return clip;
}

TEST(SilentAudio, VoiceEndsWhenItsClipWouldHaveEnded) {
  struct Case {
    const char* what;
    float clipSeconds, pitch;
    bool loop;
    float advance;  // seconds of real time, in steps of a tenth
    bool playing;
  } cases[] = {
      {"half-way through", 1, 1, false, 0.5f, true},
      {"past the end", 1, 1, false, 1.1f, false},
      {"double pitch ends in half the time", 1, 2, false, 0.6f, false},
      {"half pitch lasts twice as long", 1, 0.5f, false, 1.5f, true},
      {"looping never ends", 1, 1, true, 30, true},
      {"an empty clip ends at once", 0, 1, false, 0.1f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto backend = MakeSilentAudioBackend();
    int voice = backend->Start(ClipOfSeconds(c.clipSeconds), c.loop, 1, c.pitch);
    EXPECT_TRUE(backend->IsPlaying(voice));
    for (float t = 0; t < c.advance - 1e-4f; t += 0.1f) backend->Advance(0.1f);
    EXPECT_EQ(c.playing, backend->IsPlaying(voice));
  }
}

TEST(SilentAudio, StopAndParameterChangesApply) {
  auto backend = MakeSilentAudioBackend();
  int a = backend->Start(ClipOfSeconds(1), true, 1, 1);
  int b = backend->Start(ClipOfSeconds(1), false, 1, 1);
  EXPECT_NE(a, b);
  backend->Stop(a);
  EXPECT_FALSE(backend->IsPlaying(a));
  EXPECT_TRUE(backend->IsPlaying(b));
  // Turning a looping voice into a one-shot lets it end; raising the pitch ends it sooner.
  int c = backend->Start(ClipOfSeconds(1), true, 1, 1);
  backend->Advance(5);
  EXPECT_TRUE(backend->IsPlaying(c));
  backend->SetParams(c, 1, 3, false);
  backend->Advance(0.34f);
  EXPECT_FALSE(backend->IsPlaying(c));
  // Unknown voices are ignored, not crashed on.
  backend->Stop(12345);
  backend->SetParams(12345, 1, 1, true);
  EXPECT_FALSE(backend->IsPlaying(-1));
}

// Many voices at once, stopped and ended out of the order they started in: each keeps
// its own state, and a stop sends one command for a playing voice and none for an ended one.
TEST(SilentAudio, VoicesStoppedAndEndedInAnyOrderKeepTheirOwnState) {
  auto backend = MakeSilentAudioBackend();
  std::vector<int> voices;
  for (int i = 0; i < 6; ++i) voices.push_back(backend->Start(ClipOfSeconds(0.25f * static_cast<float>(i + 1)), false, 1, 1));
  backend->Stop(voices[3]);
  backend->Stop(voices[0]);
  backend->Advance(0.6f);  // the 0.5 s voice ends; the 0.25 s one was stopped
  const bool expected[] = {false, false, true, false, true, true};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(backend->IsPlaying(voices[static_cast<std::size_t>(i)]), expected[i]) << "voice " << i;
  std::vector<AudioCommand> commands;
  backend->TakeCommands(commands);
  commands.clear();
  backend->Stop(voices[1]);  // ended by itself: nothing to tell the device
  backend->Stop(voices[5]);
  backend->TakeCommands(commands);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].kind, AudioCommand::Kind::Stop);
  EXPECT_EQ(commands[0].voice, voices[5]);
  EXPECT_TRUE(backend->IsPlaying(voices[2]));
  EXPECT_TRUE(backend->IsPlaying(voices[4]));
}

}  // namespace

// The mixer behind the SDL audio device: what a voice puts into the output at its volume
// and pitch, when it ends, looping, stealing, and the limiter.
#include "platform/sdl/AudioMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Feeds short clips with known samples to the mixer and compares the output frame by frame. Start
// returns a voice number, which the later calls use to ask about, change or stop that voice; Mix
// then moves all voices on by the frames it writes. Clips and mixers mostly run at 100 samples a
// second, so at pitch 1 one output frame is one clip sample and the expected values can be read
// off directly.
std::shared_ptr<const AudioClip> Clip(std::vector<float> samples, int rate = 100) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = "test";
  clip->sampleRate = rate;
  clip->samples = std::move(samples);
  return clip;
}

// The buffer starts at 99, so a mixer that added to it or skipped silent frames would be noticed.
// Left and right samples alternate, which puts frame f at f * 2 and f * 2 + 1.
std::vector<float> Mix(AudioMixer& mixer, int frames) {
  std::vector<float> out(static_cast<std::size_t>(frames) * 2, 99.0f);
  mixer.Mix(out.data(), frames, 2);
  return out;
}

TEST(AudioMixer, AVoicePlaysItsSamplesAtItsVolumeOnBothChannels) {
  AudioMixer mixer(100);
  int voice = mixer.Start(Clip({0.1f, 0.2f, 0.3f, 0.4f}), false, 0.5f, 1);
  ASSERT_GT(voice, 0);
  auto out = Mix(mixer, 6);
  const float expected[6] = {0.05f, 0.1f, 0.15f, 0.2f, 0, 0};
  for (int f = 0; f < 6; ++f) {
    EXPECT_NEAR(out[f * 2], expected[f], 1e-6f) << f;
    EXPECT_NEAR(out[f * 2 + 1], expected[f], 1e-6f) << f;
  }
  EXPECT_FALSE(mixer.IsPlaying(voice));
}

// A clip lasts samples * outputRate / (clipRate * pitch) frames, rounded up: 8 * 100 / (50 * 1) =
// 16, and 8 / 3 gives 3 once pitch 10 is cut to 3.
struct RateCase {
  int clipRate, outputRate;
  float pitch;
  int framesToFinish;
};

TEST(AudioMixer, PitchAndSampleRateSetHowLongAClipLasts) {
  const RateCase cases[] = {
      {100, 100, 1, 8},   // 8 samples, 8 frames
      {100, 100, 2, 4},   // twice as fast
      {100, 100, 0.5f, 16},
      {50, 100, 1, 16},   // a clip at half the device rate is stretched
      {100, 100, 10, 3},  // pitch is clamped to 3
  };
  for (const RateCase& c : cases) {
    AudioMixer mixer(c.outputRate);
    int voice = mixer.Start(Clip(std::vector<float>(8, 0.25f), c.clipRate), false, 1, c.pitch);
    int frames = 0;
    // Mixing one frame at a time gives an exact count, and the limit of 100 ends the loop if the
    // voice never does.
    while (mixer.IsPlaying(voice) && frames < 100) {
      Mix(mixer, 1);
      ++frames;
    }
    EXPECT_EQ(frames, c.framesToFinish) << c.clipRate << " Hz at pitch " << c.pitch;
  }
}

// The read positions are 0, 0.5 and 1, so the second frame is halfway between 0 and 0.4.
TEST(AudioMixer, HalfPitchInterpolatesBetweenSamples) {
  AudioMixer mixer(100);
  mixer.Start(Clip({0, 0.4f}), false, 1, 0.5f);
  auto out = Mix(mixer, 3);
  EXPECT_NEAR(out[0], 0, 1e-6f);
  EXPECT_NEAR(out[2], 0.2f, 1e-6f);
  EXPECT_NEAR(out[4], 0.4f, 1e-6f);
}

TEST(AudioMixer, LoopsPlayOnUntilStopped) {
  AudioMixer mixer(100);
  int voice = mixer.Start(Clip({0.1f, 0.2f}), true, 1, 1);
  auto out = Mix(mixer, 5);
  EXPECT_NEAR(out[8], 0.1f, 1e-6f);  // frame 4 is the clip's first sample again
  EXPECT_TRUE(mixer.IsPlaying(voice));
  mixer.Stop(voice);
  EXPECT_FALSE(mixer.IsPlaying(voice));
  out = Mix(mixer, 2);
  EXPECT_EQ(out[0], 0.0f);
}

TEST(AudioMixer, SetParamsChangesAPlayingVoice) {
  AudioMixer mixer(100);
  int voice = mixer.Start(Clip({0.4f, 0.4f, 0.4f, 0.4f}), false, 1, 1);
  Mix(mixer, 1);
  // One of four samples is used up, so the six frames below run past the end; only the new loop
  // flag keeps the voice alive.
  mixer.SetParams(voice, 0.25f, 1, true);
  auto out = Mix(mixer, 6);
  EXPECT_NEAR(out[0], 0.1f, 1e-6f);
  EXPECT_TRUE(mixer.IsPlaying(voice));  // now looping
}

// With room for two voices, the third start has to push one out. The loop is the oldest of all but
// is spared, so the first one-shot goes.
TEST(AudioMixer, AFullMixerReplacesItsOldestOneShot) {
  AudioMixer mixer(100, 2);
  int loop = mixer.Start(Clip({0.1f}), true, 1, 1);
  int first = mixer.Start(Clip({0.1f, 0.1f}), false, 1, 1);
  int second = mixer.Start(Clip({0.1f, 0.1f}), false, 1, 1);
  EXPECT_TRUE(mixer.IsPlaying(loop));
  EXPECT_FALSE(mixer.IsPlaying(first));
  EXPECT_TRUE(mixer.IsPlaying(second));
  EXPECT_EQ(mixer.PlayingCount(), 2);
}

// Six voices in step add up to 6 and -6, so both signs go through the limiter.
TEST(AudioMixer, ManyLoudVoicesStayWithinFullScale) {
  AudioMixer mixer(100);
  for (int i = 0; i < 6; ++i) mixer.Start(Clip({1, -1, 1, -1}), false, 1, 1);
  auto out = Mix(mixer, 4);
  for (float s : out) {
    EXPECT_LE(std::fabs(s), 1.0f);
    EXPECT_GT(std::fabs(s), 0.9f);  // loud stays loud, only the peak is rounded off
  }
}

// Real voices have numbers above 0, so -1 can stand for a failed start and be passed on to
// IsPlaying.
TEST(AudioMixer, AnEmptyClipDoesNotStart) {
  AudioMixer mixer(100);
  EXPECT_EQ(mixer.Start(Clip({}), false, 1, 1), -1);
  EXPECT_EQ(mixer.Start(nullptr, false, 1, 1), -1);
  EXPECT_FALSE(mixer.IsPlaying(-1));
}

}  // namespace

// What a frame takes from the device (its screen, going to the background) and what it
// gives back as data (sound commands, rumbles, the error panel's text), with no device.
#include "TestEngine.h"

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/engine/Engine.h"
#include "platform/services/Audio.h"
#include "platform/services/Backends.h"
#include "platform/services/Services.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

/// Notes the screen its Update sees.
struct ScreenProbe : Component {
  // One entry is added per Update, so an index in these vectors is a frame number and each
  // expected list below reads as a timeline of the frames.
  std::vector<int> widths;
  std::vector<float> dpis;
  std::vector<int> topInsets;
  void Update() override {
    widths.push_back(Screen::Width());
    dpis.push_back(Screen::Dpi());
    topInsets.push_back(Screen::SafeInsets().top);
  }
};

// Leaving out the insets means the device doesn't know them, which is not the same as zero insets:
// unknown ones let the configured values stand.
FrameInput WithScreen(int w, int h, float dpi, std::optional<ScreenInsets> insets = std::nullopt) {
  FrameInput in;
  in.screen = ScreenMetrics{w, h, dpi, insets};
  return in;
}

// At 100 samples a second the sample count gives the length directly: 10 samples last 0.1 s. The
// samples are silent because the tests look at the length and the name, not at the sound.
std::shared_ptr<const AudioClip> Clip(const char* name, int samples) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->sampleRate = 100;
  clip->samples.assign(static_cast<std::size_t>(samples), 0.0f);
  return clip;
}

}  // namespace

TEST(FrameOutput, TheDeviceScreenIsTheFramesFromItsFirstStep) {
  EngineConfig config = StrictEngineConfig();
  config.safeInsets = {30, 0, 0, 0};
  Engine engine(config);
  ScreenProbe& probe = GameObject::Create("P").AddComponent<ScreenProbe>();
  engine.Frame(0.01f, WithScreen(540, 960, 212));
  engine.Frame(0.01f);  // no news: the screen stays
  // A DPI of 0 stands for unknown, so 212 stays while the size and the insets change. The top
  // inset goes from the configured 30 to 88 here.
  engine.Frame(0.01f, WithScreen(720, 1280, 0, ScreenInsets{88, 0, 34, 0}));  // DPI unknown now: kept
  // A 0 by 0 size must not reach game code, which could end up dividing by it, so the probe still
  // sees a width of 720 in this frame.
  engine.Frame(0.01f, WithScreen(0, 0, 0));  // a minimised window: nothing changes
  EXPECT_EQ(probe.widths, (std::vector<int>{540, 540, 720, 720}));
  EXPECT_EQ(probe.dpis, (std::vector<float>{212, 212, 212, 212}));
  EXPECT_EQ(probe.topInsets, (std::vector<int>{30, 30, 88, 88})) << "--insets stay until a device knows better";
  // The last frame's input did carry a screen, yet it is empty here: the engine hands it to Screen
  // and keeps it out of what components can read from Input.
  EXPECT_FALSE(Input::Current().screen) << "game code reads the screen through Screen, not the input";
}

TEST(FrameOutput, VoicesEndByTheirClipsLengthAndTheDeviceHearsOfEveryChange) {
  Engine engine(StrictEngineConfig());
  AudioClip::Register(Clip("blip", 10));  // 0.1 s
  GameObject& go = GameObject::Create("Speaker");
  AudioSource& source = go.AddComponent<AudioSource>();
  source.clip = "blip";
  // Pitch 2 plays the 0.1 s clip twice as fast, so the voice lasts 0.1 / 2 = 0.05 s. With frames
  // of 0.02 s it is alive after the second (0.04 s) and over in the third (0.06 s).
  source.pitch = 2;  // 0.05 s of real time
  source.Play();
  const FrameOutput& first = engine.Frame(0.02f);
  ASSERT_EQ(first.audio.size(), 1u);
  EXPECT_EQ(first.audio[0].kind, AudioCommand::Kind::Start);
  EXPECT_EQ(first.audio[0].clip->name, "blip");
  EXPECT_FLOAT_EQ(first.audio[0].pitch, 2);
  // The voice number ties later commands to this Start, so it is copied out before another frame
  // is run.
  const int voice = first.audio[0].voice;
  EXPECT_TRUE(source.IsPlaying());
  source.volume = 0.5f;
  const FrameOutput& second = engine.Frame(0.02f);  // 0.04 s played
  ASSERT_EQ(second.audio.size(), 1u);
  // Changing the volume sends the new volume together with the unchanged pitch of 2. The clip is
  // null because the voice number is enough to find the sound.
  EXPECT_EQ(second.audio[0], (AudioCommand{AudioCommand::Kind::Params, voice, nullptr, false, 0.5f, 2}));
  EXPECT_TRUE(source.IsPlaying());
  EXPECT_TRUE(engine.Frame(0.02f).audio.empty()) << "a voice that ran out needs no word";
  EXPECT_FALSE(source.IsPlaying());
  // Both calls fall between two frames, and neither cancels the other: the frame reports two
  // commands in call order, with the Stop carrying the same voice as the command before it.
  source.Play();
  source.Stop();
  const FrameOutput& last = engine.Frame(0.02f);
  ASSERT_EQ(last.audio.size(), 2u);
  EXPECT_EQ(last.audio[1], (AudioCommand{AudioCommand::Kind::Stop, last.audio[0].voice, nullptr, false, 0, 0}));
}

TEST(FrameOutput, GoingToTheBackgroundSuspendsTheSoundOnceAndComingBackResumesIt) {
  Engine engine(StrictEngineConfig());
  FrameInput away;
  // Suspending hangs on the background flag. The pause flag alone, as in focusLost, leaves the
  // sound running.
  away.appPaused = away.appBackground = true;
  FrameInput focusLost;
  focusLost.appPaused = true;
  FrameInput back;
  back.appResumed = back.appForeground = true;
  EXPECT_TRUE(engine.Frame(0.01f, focusLost).audio.empty()) << "a desktop window losing focus keeps its sound";
  EXPECT_FALSE(engine.Audio().Suspended());
  const FrameOutput& out = engine.Frame(0.01f, away);
  ASSERT_EQ(out.audio.size(), 1u);
  EXPECT_EQ(out.audio[0].kind, AudioCommand::Kind::Suspend);
  EXPECT_TRUE(engine.Audio().Suspended());
  // The input says background again, but the sound is already suspended, so no second command goes
  // out. A device therefore sees Suspend and Resume in pairs.
  EXPECT_TRUE(engine.Frame(0.01f, away).audio.empty());
  const FrameOutput& resumed = engine.Frame(0.01f, back);
  ASSERT_EQ(resumed.audio.size(), 1u);
  EXPECT_EQ(resumed.audio[0].kind, AudioCommand::Kind::Resume);
  EXPECT_FALSE(engine.Audio().Suspended());
}

TEST(FrameOutput, RumblesOfTheFrameAreItsOwnAndTheSwitchDropsThem) {
  Engine engine(StrictEngineConfig());
  struct Shaker : Component {
    void Update() override {
      Haptics::Light();
      Haptics::Heavy();
    }
  };
  GameObject::Create("S").AddComponent<Shaker>();
  // The pulses keep their call order: false is the light one and true the heavy one.
  EXPECT_EQ(engine.Frame(0.01f).haptics, (std::vector<HapticPulse>{{false}, {true}}));
  EXPECT_EQ(engine.Frame(0.01f).haptics.size(), 2u) << "last frame's are gone";
  Haptics::SetEnabled(false);
  // Shaker still asks for both pulses in this frame; they are dropped because the switch is off
  // when they are requested.
  EXPECT_TRUE(engine.Frame(0.01f).haptics.empty());
}

TEST(FrameOutput, AFailedCallbackPutsItsLineOnTheErrorPanel) {
  EngineConfig config = StrictEngineConfig();
  // With strict off, the exception thrown in Update doesn't leave Frame. It becomes the text of
  // the error panel, which is what this test reads.
  config.strict = false;
  Engine engine(config);
  // A frame without a failure leaves the title empty, so an empty title can be taken as no panel
  // to show.
  EXPECT_TRUE(engine.Frame(0.01f).errorTitle.empty());
  struct Broken : Component {
    void Update() override { throw std::runtime_error("the menu's target is gone"); }
  };
  GameObject::Create("Menu").AddComponent<Broken>();
  const FrameOutput& out = engine.Frame(0.01f);
  EXPECT_EQ(out.errorTitle, "Something went wrong");
  EXPECT_EQ(out.errorMessage, engine.FirstCallbackError());
  EXPECT_NE(out.errorMessage.find("the menu's target is gone"), std::string::npos);
}

TEST(FrameOutput, TheFrameRateGoalTravelsWithTheFrame) {
  Engine engine(StrictEngineConfig());
  EXPECT_EQ(engine.Frame(0.01f).targetFrameRate, 60);
  // The goal is set through the static Application call and shows up in the next frame's output,
  // so a host can follow it by reading each frame.
  Application::SetTargetFrameRate(30);
  EXPECT_EQ(engine.Frame(0.01f).targetFrameRate, 30);
}

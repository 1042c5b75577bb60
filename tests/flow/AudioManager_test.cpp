// The audio manager: one survivor across scene loads, the theme started once, sounds by
// exact name; and the synthesised theme itself.
#include "flow/FlowKit.h"

#include "flow/AudioManager.h"
#include "flow/GameSounds.h"
#include "flow/SfxSynthesizer.h"
#include "flow/ThemeSynthesizer.h"
#include "platform/services/Audio.h"

#include <algorithm>
#include <cmath>

using flowkit::Kit;

namespace {

// Takes the first entry with exactly this name. The manager must already have woken, since the
// entry's source is dereferenced; an unknown name throws, which ends the test with the name in the
// message.
AudioSource& SourceOf(AudioManager& manager, const std::string& name) {
  for (Sound& s : manager.sounds)
    if (s.name == name) return *s.source;
  throw std::runtime_error("no sound " + name);
}

TEST(AudioManager, SurvivesSceneLoadsAndKeepsTheThemeRunning) {
  Kit kit;
  kit.Start();
  kit.engine->LoadSceneNow("StartMenuScene");
  kit.Frames(2);
  AudioManager& first = AudioManager::Instance();
  AudioSource& theme = SourceOf(first, "Theme");
  ASSERT_TRUE(theme.IsPlaying());
  EXPECT_TRUE(theme.loop);
  // Kept to tell a theme that ran on from one that was stopped and started again: IsPlaying is
  // true for both, but a new start would get another voice.
  const int voice = theme.backendVoice;

  // "Main" brings its own audio manager, and so does the start menu when it comes back.
  kit.EnterMain();
  kit.engine->LoadSceneNow("StartMenuScene");
  // Gives the managers brought by the loaded scenes time to be removed before the survivors are
  // counted.
  kit.Frames(3);
  EXPECT_EQ(&AudioManager::Instance(), &first);
  EXPECT_EQ(FindObjectsOfType<AudioManager>(true).size(), 1u);
  EXPECT_TRUE(theme.IsPlaying());
  EXPECT_EQ(theme.backendVoice, voice) << "the theme was restarted";
}

// Leaves source unset; the manager creates an AudioSource for each entry when it wakes.
Sound MakeSound(const char* name, const char* clip, float volume = 1) {
  Sound s;
  s.name = name;
  s.clip = clip;
  s.volume = volume;
  return s;
}

// Clips belong to the engine, but the game's sounds are rendered once per process: each
// engine is handed the very same clips instead of synthesising them again.
TEST(ThemeSynthesizer, EachEngineGetsTheClipsRenderedOnce) {
  // These addresses outlive the first Kit and its engine. They are only compared with the second
  // engine's clips, never dereferenced.
  const AudioClip* theme = nullptr;
  const AudioClip* eat = nullptr;
  for (int run = 0; run < 2; ++run) {
    // Declared inside the loop so that each pass gets its own engine, and the first is gone before
    // the second starts.
    Kit kit;
    kit.Start();
    EXPECT_EQ(AudioClip::Find("Theme"), nullptr) << "a new engine starts with no clips";
    ThemeSynthesizer::EnsureRegistered();
    SfxSynthesizer::EnsureRegistered();
    ASSERT_NE(AudioClip::Find("Theme"), nullptr);
    ASSERT_NE(AudioClip::Find(SfxSynthesizer::ClipNames().front()), nullptr);
    if (run == 0) {
      theme = AudioClip::Find("Theme").get();
      eat = AudioClip::Find(SfxSynthesizer::ClipNames().front()).get();
    } else {
      EXPECT_EQ(AudioClip::Find("Theme").get(), theme);
      EXPECT_EQ(AudioClip::Find(SfxSynthesizer::ClipNames().front()).get(), eat);
    }
  }
}

// Two entries share the name Jump and the clip Blip, so only the source that starts tells which
// entry was picked.
TEST(AudioManagerPlay, UnknownNamesDoNothingAndTheFirstOfTwiceANameWins) {
  Kit kit;
  kit.Start();
  AudioClip blip;
  blip.name = "Blip";
  blip.samples.assign(44100, 0.1f);
  AudioClip::Register(std::make_shared<AudioClip>(blip));
  GameObject& o = GameObject::Create("Audio");
  // An active object would wake the manager inside AddComponent, while its table is still empty.
  o.SetActive(false);
  AudioManager& m = o.AddComponent<AudioManager>();
  m.sounds = {MakeSound("Theme", "Theme"), MakeSound("Jump", "Blip", 0.5f), MakeSound("Jump", "Blip", 0.9f)};
  o.SetActive(true);  // wakes now, with the table in place
  kit.Frames(1);
  ASSERT_EQ(o.GetComponents<AudioSource>().size(), 3u);
  EXPECT_EQ(m.sounds[1].source->volume, 0.5f);
  EXPECT_TRUE(m.sounds[0].source->IsPlaying());

  m.Play("jump");  // case matters
  m.Play("Nothing");
  EXPECT_FALSE(m.sounds[1].source->IsPlaying());
  EXPECT_FALSE(m.sounds[2].source->IsPlaying());
  // The enum's name must match the table entry letter for letter, since the lower-case "jump"
  // above found nothing.
  m.Play(AudioManager::NameOf(AudioManager::Sounds::Jump));
  EXPECT_TRUE(m.sounds[1].source->IsPlaying());
  EXPECT_FALSE(m.sounds[2].source->IsPlaying());
}

// The ends must be near zero because the clip loops: a jump between the last sample and the first
// would be heard as a click on every pass.
TEST(ThemeSynthesizer, AnAudibleLoopThatStartsAndEndsInSilence) {
  auto clip = ThemeSynthesizer::Render(22050);
  EXPECT_EQ(clip->name, "Theme");
  EXPECT_NEAR(clip->LengthSeconds(), 16.0f, 0.01f);
  float peak = 0, energy = 0;
  for (float s : clip->samples) {
    // std::max keeps the old peak when compared with a NaN, so a bad sample would slip past the
    // peak checks without this.
    ASSERT_TRUE(std::isfinite(s));
    peak = std::max(peak, std::abs(s));
    energy += s * s;
  }
  EXPECT_LE(peak, 1.0f);
  EXPECT_GT(peak, 0.2f);
  // The root mean square over the whole clip; a single loud click in 16 s of silence would meet
  // the peak check but not this one.
  EXPECT_GT(std::sqrt(energy / static_cast<float>(clip->samples.size())), 0.03f);
  EXPECT_LT(std::abs(clip->samples.front()), 0.01f);
  EXPECT_LT(std::abs(clip->samples.back()), 0.02f);
}

// Compares sample i with sample half + i. At 8000 samples per second, 16 s give 128,000 samples,
// so each half has 64,000.
TEST(ThemeSynthesizer, TheSecondSectionIsNotTheFirstAgain) {
  auto clip = ThemeSynthesizer::Render(8000);
  const std::size_t half = clip->samples.size() / 2;
  float difference = 0, energy = 0;
  for (std::size_t i = 0; i < half; ++i) {
    difference += std::abs(clip->samples[i] - clip->samples[half + i]);
    energy += std::abs(clip->samples[i]);
  }
  // Identical halves give a difference of 0. The sum is measured against the first half's own
  // loudness, so the check does not depend on the volume of the theme.
  EXPECT_GT(difference, 0.5f * energy);
}

}  // namespace

namespace {

/// Remembers the clips started, by name.
class ClipLog final : public AudioBackend {
 public:
  // The vector is borrowed, not owned, and must outlive the engine that holds this backend; the
  // test below declares it before its Kit, so it is destroyed after it.
  explicit ClipLog(std::vector<std::string>* into) : _log(into) {}
  int Start(std::shared_ptr<const AudioClip> clip, bool, float, float) override {
    _log->push_back(clip->name);
    // Numbers start at 1 and rise, so no two starts share a voice.
    return ++_next;
  }
  void Stop(int) override {}
  bool IsPlaying(int) const override { return true; }
  void SetParams(int, float, float, bool) override {}

 private:
  std::vector<std::string>* _log;
  int _next = 0;
};

TEST(GameSounds, WinAndFailEachPlayTheirOwnSound) {
  struct Case {
    Key key;
    const char* clip;
    const char* other;
  };
  // Each outcome gets a fresh Kit and an empty log, so a sound from the first case cannot be
  // counted in the second.
  for (Case c : {Case{Key::W, "SfxWin", "SfxFail"}, Case{Key::F, "SfxFail", "SfxWin"}}) {
    SCOPED_TRACE(c.clip);
    std::vector<std::string> clips;
    Kit kit;
    kit.Start();
    // Installed before the main scene is entered, so the log also catches the theme's start,
    // expected once.
    kit.engine->SetAudioBackend(std::make_unique<ClipLog>(&clips));
    kit.EnterMain();
    EXPECT_EQ(std::count(clips.begin(), clips.end(), "Theme"), 1);
    kit.Key(c.key);
    kit.Frames(2);
    EXPECT_EQ(std::count(clips.begin(), clips.end(), c.clip), 1);
    EXPECT_EQ(std::count(clips.begin(), clips.end(), c.other), 0);
  }
}

TEST(GameSounds, EveryEffectIsShortAudibleAndEndsInSilence) {
  for (std::string_view name : SfxSynthesizer::ClipNames()) {
    SCOPED_TRACE(std::string(name));
    auto clip = SfxSynthesizer::Render(name, 22050);
    EXPECT_EQ(clip->name, name);
    EXPECT_GT(clip->LengthSeconds(), 0.05f);
    EXPECT_LT(clip->LengthSeconds(), 1.5f);
    float peak = 0;
    for (float s : clip->samples) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.15f);
    EXPECT_LE(peak, 1.0f);
    // A clip cut off while still loud would end in a click.
    EXPECT_LT(std::abs(clip->samples.back()), 0.02f);
  }
  // One effect per event, by the event's name.
  ASSERT_EQ(SfxSynthesizer::ClipNames().size(), GameSounds::EventNames().size());
  // Clips and events are paired by position, so both lists must keep the same order: an event
  // named Win needs SfxWin at its own index. The size check above keeps the index within both.
  for (std::size_t i = 0; i < GameSounds::EventNames().size(); ++i)
    EXPECT_EQ(SfxSynthesizer::ClipNames()[i], "Sfx" + std::string(GameSounds::EventNames()[i]));
}

}  // namespace

// Audio sources drive the engine's backend: play, stop on disable and destroy, parameter
// changes forwarded, play on awake, unknown clips refused.
#include "platform/services/Audio.h"
#include "platform/services/Backends.h"
#include "../ui/UiFixture.h"
#include "platform/core/GameObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Stands in for a sound device and writes each start, stop and parameter change to log as text, in
// call order. A voice number is an index into playing, which only grows, so numbers are not
// reused. Voices end only through Stop, never because time passes.
class RecordingAudio : public AudioBackend {
 public:
  std::vector<std::string> log;
  std::vector<bool> playing;
  int Start(std::shared_ptr<const AudioClip> clip, bool loop, float volume, float pitch) override {
    // std::to_string writes six decimals and the cut keeps four characters, so 0.5 becomes
    // "0.500000" and then "0.50".
    log.push_back("start " + clip->name + (loop ? " loop" : "") + " v" + std::to_string(volume).substr(0, 4) + " p" +
                  std::to_string(pitch).substr(0, 4));
    playing.push_back(true);
    return static_cast<int>(playing.size()) - 1;
  }
  void Stop(int voice) override {
    log.push_back("stop " + std::to_string(voice));
    // at() throws on a voice that was never started, so a wrong number from a source shows up as a
    // test failure.
    playing.at(static_cast<std::size_t>(voice)) = false;
  }
  // A source without a voice holds -1, which must answer false before it can be used as an index.
  bool IsPlaying(int voice) const override { return voice >= 0 && playing.at(static_cast<std::size_t>(voice)); }
  void SetParams(int voice, float volume, float pitch, bool loop) override {
    log.push_back("set " + std::to_string(voice) + (loop ? " loop" : "") + " v" + std::to_string(volume).substr(0, 4) +
                  " p" + std::to_string(pitch).substr(0, 4));
  }
};

class AudioSourceTest : public ::testing::Test {
 protected:
  Engine engine{TestConfig()};
  // Not owned: SetUp hands the recorder to the engine, so this pointer is valid only while the
  // engine keeps that backend.
  RecordingAudio* audio = nullptr;

  void SetUp() override {
    auto backend = std::make_unique<RecordingAudio>();
    audio = backend.get();
    engine.SetAudioBackend(std::move(backend));
    auto clip = std::make_shared<AudioClip>();
    clip->name = "coin";
    clip->samples.assign(4410, 0.0f);
    AudioClip::Register(clip);
  }
  // Only the clip is set; each test changes just the settings it checks.
  AudioSource& MakeSource() {
    AudioSource& source = GameObject::Create("Sfx").AddComponent<AudioSource>();
    source.clip = "coin";
    return source;
  }
};

TEST_F(AudioSourceTest, PlayStartsAVoiceWithTheSourceSettings) {
  AudioSource& source = MakeSource();
  source.loop = true;
  source.volume = 0.5f;
  source.pitch = 1.5f;
  source.Play();
  EXPECT_TRUE(source.IsPlaying());
  ASSERT_EQ(1u, audio->log.size());
  EXPECT_EQ("start coin loop v0.50 p1.50", audio->log[0]);
  source.Play();  // again from the start: the old voice goes
  // The stop is logged right after the first start, so the old voice ends before its replacement
  // begins.
  EXPECT_EQ("stop 0", audio->log[1]);
  source.Stop();
  EXPECT_FALSE(source.IsPlaying());
  // Stopping must also forget the voice number, or later calls could act on a voice that has
  // ended.
  EXPECT_EQ(-1, source.backendVoice);
}

TEST_F(AudioSourceTest, UnknownClipIsRefusedNamingIt) {
  AudioSource& source = MakeSource();
  source.clip = "no-such-clip";
  try {
    source.Play();
    FAIL() << "expected a DataError";
  } catch (const DataError& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("no-such-clip")) << e.what();
  }
}

TEST_F(AudioSourceTest, DisableAndDestroyStopTheVoice) {
  struct Case {
    const char* what;
    void (*end)(AudioSource&);
  } cases[] = {
      {"component disabled", [](AudioSource& s) { s.SetEnabled(false); }},
      {"object deactivated", [](AudioSource& s) { s.gameObject.SetActive(false); }},
      {"object destroyed", [](AudioSource& s) { Destroy(s.gameObject); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioSource& source = MakeSource();
    source.Play();
    // Saved beforehand because the source may have dropped its number, or no longer exist, by the
    // time of the check.
    int voice = source.backendVoice;
    c.end(source);
    // The check waits for one frame, so an ending may take effect at once or during that frame.
    engine.RunFrames(1);
    EXPECT_FALSE(audio->IsPlaying(voice));
  }
}

TEST_F(AudioSourceTest, ParameterChangesReachThePlayingVoice) {
  AudioSource& source = MakeSource();
  source.Play();
  engine.RunFrames(1);
  EXPECT_EQ(1u, audio->log.size());  // nothing changed, nothing sent
  source.volume = 0.25f;
  source.pitch = 5;  // clamped to the backend's range
  // Both changes go out in a single call during the frame, with the pitch of 5 sent as 3.
  engine.RunFrames(1);
  ASSERT_EQ(2u, audio->log.size());
  EXPECT_EQ("set 0 v0.25 p3.00", audio->log[1]);
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsWhenTheObjectWakes) {
  GameObject& go = GameObject::Create("Theme");
  // Deactivated before the component is added, so the clip and playOnAwake can be set before the
  // source wakes.
  go.SetActive(false);
  AudioSource& source = go.AddComponent<AudioSource>();
  source.clip = "coin";
  source.playOnAwake = true;
  EXPECT_TRUE(audio->log.empty());
  go.SetActive(true);
  EXPECT_TRUE(source.IsPlaying());
}

TEST(SilentAudioInEngine, HeadlessSourceEndsWhenItsClipEnds) {
  Engine engine{TestConfig()};
  engine.SetAudioBackend(MakeSilentAudioBackend());
  auto clip = std::make_shared<AudioClip>();
  clip->name = "blip";
  clip->samples.assign(4410, 0.0f);  // 0.1 s at 44.1 kHz
  AudioClip::Register(clip);
  AudioSource& source = GameObject::Create("Sfx").AddComponent<AudioSource>();
  source.clip = "blip";
  source.Play();
  // The frame step must keep three frames within the clip's 0.1 s and put all eight beyond it. It
  // is the engine's frames that move the silent backend's clock forward.
  engine.RunFrames(3);
  EXPECT_TRUE(source.IsPlaying());
  engine.RunFrames(5);
  EXPECT_FALSE(source.IsPlaying());
}

}  // namespace

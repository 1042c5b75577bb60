// What the player hears and sees as the chain acts: each sound effect is started by the
// event it belongs to (through a recording audio backend), the merge sound climbs along a
// cascade and a cascade of three calls the praise popup, a floating "+N" rises where food
// is eaten, and death shakes the view and settles it back.
#include "flow/GameSounds.h"
#include "movement/RoadEneter.h"
#include "persistence/GameSettings.h"
#include "platform/motion/Spline.h"
#include "platform/services/Audio.h"
#include "snake/SnakeTestBed.h"
#include "ui/GameFeedback.h"
#include "ui/InGameUI.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using testbed::Bed;

/// Remembers every clip started, with its playback speed.
class RecordingAudio final : public AudioBackend {
 public:
  struct Start_ {
    std::string clip;
    float pitch;
  };
  std::vector<Start_>* log;
  explicit RecordingAudio(std::vector<Start_>* into) : log(into) {}
  int Start(std::shared_ptr<const AudioClip> clip, bool, float, float pitch) override {
    log->push_back({clip->name, pitch});
    return ++_next;
  }
  void Stop(int) override {}
  bool IsPlaying(int) const override { return false; }
  void SetParams(int, float, float, bool) override {}

 private:
  int _next = 0;
};

struct SoundBed {
  std::vector<RecordingAudio::Start_> started;
  Bed bed;
  GameSounds* sounds = nullptr;
  InGameUI* hud = nullptr;

  explicit SoundBed(Bed::Options o = {}) : bed(o) {
    bed.engine->SetAudioBackend(std::make_unique<RecordingAudio>(&started));
    sounds = &GameObject::Create("Sounds").AddComponent<GameSounds>();
    // Praise needs a place and a template on the bed's bare HUD.
    hud = FindObjectOfType<InGameUI>(true);
    GameObject& rect = GameObject::Create("PerfectRect");
    hud->SetPerfects({Prefab::FromTemplate("PerfectPopup")}, rect.AddComponent<RectTransform>());
  }
  std::vector<std::string> Clips() const {
    std::vector<std::string> out;
    for (const auto& s : started) out.push_back(s.clip);
    return out;
  }
  int Count(const std::string& clip) const {
    return static_cast<int>(std::count_if(started.begin(), started.end(), [&](const auto& s) { return s.clip == clip; }));
  }
};

Bed::Options Carrying(int digit) {
  Bed::Options o;
  o.carriedDigit = digit;
  return o;
}

TEST(Feedback, ACascadeClimbsInPitchAndTheThirdMergeEarnsPraise) {
  SoundBed s(Carrying(16));
  for (int digit : {8, 4, 2}) {
    s.bed.FeedHead(digit);
    s.bed.Seconds(1.0f);
  }
  ASSERT_EQ(s.bed.Digits(), (std::vector<int>{2, 4, 8, 16}));
  EXPECT_EQ(s.Count("SfxEat"), 3);
  EXPECT_EQ(s.Count("SfxMerge"), 0);
  s.started.clear();

  s.bed.FeedHead(2);  // 2 grows to 4, then 4+4, 8+8, 16+16
  s.bed.Seconds(2.0f);
  ASSERT_EQ(s.bed.Digits(), (std::vector<int>{32}));
  std::vector<float> pitches;
  for (const auto& st : s.started)
    if (st.clip == "SfxMerge") pitches.push_back(st.pitch);
  ASSERT_EQ(pitches.size(), 3u);
  // Two semitones a merge: 1, 2^(2/12), 2^(4/12).
  EXPECT_FLOAT_EQ(pitches[0], 1.0f);
  EXPECT_NEAR(pitches[1], std::pow(2.0f, 2.0f / 12), 1e-5f);
  EXPECT_NEAR(pitches[2], std::pow(2.0f, 4.0f / 12), 1e-5f);
  EXPECT_EQ(s.Clips().front(), "SfxEat");
}

TEST(Feedback, PraiseWaitsForTheThirdMergeOfOneCascade) {
  struct Case {
    std::vector<int> chainFood;  // eaten first, one by one, to build the chain
    int last;                    // the food that sets the cascade off
    int merges;
    bool praised;
  };
  for (const Case& c : {Case{{8, 4}, 4, 2, false}, Case{{8, 4, 2}, 2, 3, true}}) {
    SCOPED_TRACE(c.merges);
    SoundBed s(Carrying(16));
    for (int digit : c.chainFood) {
      s.bed.FeedHead(digit);
      s.bed.Seconds(1.0f);
    }
    s.bed.FeedHead(c.last);
    bool praised = false;
    for (int i = 0; i < 100; ++i) {
      s.bed.Step();
      praised = praised || static_cast<bool>(s.hud->CurrentPerfect());
    }
    EXPECT_EQ(s.Count("SfxMerge"), c.merges);
    EXPECT_EQ(praised, c.praised);
  }
}

// Each engine's clock starts at 0: a run that follows another in one process (the level
// check plays many) must not take its first merge as the end of the last run's cascade.
TEST(Feedback, ANewEngineStartsItsOwnCascade) {
  {
    SoundBed before(Carrying(16));
    before.bed.FeedHead(8);
    before.bed.Seconds(20.0f);
    before.bed.FeedHead(8);  // the 8 grows, 16+16: a merge late on this engine's clock
    before.bed.Seconds(1.0f);
    ASSERT_EQ(before.Count("SfxMerge"), 1);
  }
  SoundBed s(Carrying(8));
  s.bed.FeedHead(4);
  s.bed.Seconds(1.0f);
  s.bed.FeedHead(4);  // the 4 grows, 8+8: the new run's first merge, early on its clock
  s.bed.Seconds(1.0f);
  ASSERT_EQ(s.Count("SfxMerge"), 1);
  EXPECT_EQ(GameFeedback::CascadeLength(), 1);
  for (const auto& st : s.started)
    if (st.clip == "SfxMerge") {
      EXPECT_FLOAT_EQ(st.pitch, 1.0f);
    }
}

TEST(Feedback, EatenFoodLeavesARisingPlusNumberThatFades) {
  SoundBed s(Carrying(8));
  s.bed.FeedHead(4);
  s.bed.Step();
  GameObject* floater = GameObject::Find("FloatingNumber(Clone)");
  ASSERT_NE(floater, nullptr);
  Text* text = floater->GetComponentInChildren<Text>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, "+4");
  const float y0 = floater->transform.Position().y;
  s.bed.Seconds(0.4f);
  EXPECT_GT(floater->transform.Position().y, y0 + 0.5f);
  EXPECT_LT(text->color.a, 0.7f);
  s.bed.Seconds(0.5f);
  EXPECT_EQ(GameObject::Find("FloatingNumber(Clone)"), nullptr);
}

TEST(Feedback, DeathSoundsAndShakesTheViewThenSettlesIt) {
  SoundBed s(Carrying(4));
  const Vector3 rest = s.bed.rig->transform.Position();
  s.bed.FeedHead(8);
  s.bed.Step();
  EXPECT_EQ(s.Count("SfxDeath"), 1);
  float moved = 0;
  for (int i = 0; i < 10; ++i) {
    s.bed.Step();
    moved = std::max(moved, glm::length(s.bed.rig->transform.Position() - rest));
  }
  EXPECT_GT(moved, 0.05f);
  s.bed.Seconds(0.8f);
  EXPECT_LT(glm::length(s.bed.rig->transform.Position() - rest), 1e-3f);
}

TEST(Feedback, KeyGateAndRoadEachSoundOnce) {
  SoundBed s;
  s.bed.gate->SetKeyActive(true);
  s.bed.key->transform.SetPosition(s.bed.root->transform.Position());
  s.bed.Step(2);
  EXPECT_EQ(s.Count("SfxKey"), 1);
  EXPECT_EQ(s.Count("SfxGate"), 1);

  s.bed.root->AddComponent<SplineFollower>().follow = false;
  GameObject& spline = GameObject::Create("RoadSpline");
  auto& road = spline.AddComponent<SplineComputer>();
  road.points = {{0, 0, 2}, {0, 0, 20}, {0, 0, 40}, {0, 0, 60}, {0, 0, 80}, {0, 0, 100}};
  GameObject& entry = GameObject::Create("RoadEntry");
  entry.transform.SetPosition({0, 0.5f, 2});
  auto& box = entry.AddComponent<BoxCollider>();
  box.isTrigger = true;
  box.size = {16, 2, 2};
  testbed::SetRef(entry.AddComponent<RoadEneter>(), "_spline", road);
  EXPECT_EQ(s.Count("SfxRoadEnter"), 0);
  s.bed.root->transform.SetPosition({0, 0, 2});
  s.bed.Step();
  EXPECT_EQ(s.Count("SfxRoadEnter"), 1);
}

TEST(Feedback, SoundSwitchedOffPlaysNothingAndUnknownEventsAreRefused) {
  SoundBed s(Carrying(8));
  GameSettings::SetSoundOn(false);
  s.bed.FeedHead(2);
  s.bed.Seconds(1.0f);
  EXPECT_EQ(s.Count("SfxEat"), 0);
  GameSettings::SetSoundOn(true);
  s.bed.FeedHead(2);
  s.bed.Seconds(1.0f);
  EXPECT_EQ(s.Count("SfxEat"), 1);
  EXPECT_THROW(GameSounds::Play("Explosion"), std::invalid_argument);
}

}  // namespace

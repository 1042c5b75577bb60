// The shoot-out's sounds: every coin fired sounds a shot, a robber hit sounds a hit, and
// the coin that fells it sounds its fall instead; a tap that lands on a HUD button fires
// nothing.
#include "FinishBed.h"

#include "flow/GameSounds.h"
#include "platform/services/Audio.h"

#include <gtest/gtest.h>

namespace {

using finishbed::FinishBed;
using finishbed::Level;

class ClipCount final : public AudioBackend {
 public:
  explicit ClipCount(std::vector<std::string>* into) : _log(into) {}
  int Start(std::shared_ptr<const AudioClip> clip, bool, float, float) override {
    _log->push_back(clip->name);
    return ++_next;
  }
  void Stop(int) override {}
  bool IsPlaying(int) const override { return false; }
  void SetParams(int, float, float, bool) override {}

 private:
  std::vector<std::string>* _log;
  int _next = 0;
};

TEST(ShootSounds, ShotsHitsAndTheFallEachSoundTheirOwn) {
  std::vector<std::string> clips;
  FinishBed bed(Level(1, 8));
  bed.engine->SetAudioBackend(std::make_unique<ClipCount>(&clips));
  GameObject::Create("Sounds").AddComponent<GameSounds>();
  bed.ArriveAndArm();
  bed.Seconds(0.2f);
  // A head of 8 pays three coins that hit, and a fourth that fells the robber.
  for (int shot = 0; shot < 4; ++shot) {
    bed.Tap();
    for (int frame = 0; frame < 60 && !bed.Coins().empty(); ++frame) bed.Step();
    bed.Step();
  }
  auto count = [&](const char* clip) { return std::count(clips.begin(), clips.end(), clip); };
  EXPECT_EQ(count("SfxShot"), 4);
  EXPECT_EQ(count("SfxRobberHit"), 3);
  EXPECT_EQ(count("SfxRobberDown"), 1);
}

}  // namespace

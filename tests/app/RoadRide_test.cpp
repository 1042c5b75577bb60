// The road as a ride: diamonds laid along it in lines to one side and arcs across it, all
// within the sideways reach, each taken by the autopilot's shifts counting in the store;
// and the bank at the road's end in sight before the ride is over.
#include "TestEngine.h"
#include "app/LevelRun.h"
#include "bot/Autopilot.h"
#include "level/RoadDiamonds.h"
#include "persistence/PrefsWrapper.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FrameOutput.h"
#include "platform/motion/Spline.h"
#include "platform/render/RenderList.h"
#include "snake/Snake.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using levelrun::Find;

TEST(RoadRide, DiamondsLieInLinesAndArcsWithinTheSidewaysReach) {
  for (int level : {1, 7, 15}) {
    SCOPED_TRACE(level);
    Engine engine(StrictEngineConfig(4));
    levelrun::Enter(engine, "Level" + std::to_string(level), level);
    for (int i = 0; i < 4; ++i) engine.Frame(1.0f / 60.0f);
    const RoadDiamonds& laid = *FindObjectOfType<RoadDiamonds>();
    const SplineComputer& road = *laid.gameObject.GetComponent<SplineComputer>();
    const std::vector<Vector3> places = laid.Places();
    ASSERT_EQ(places.size(), 24u) << "5 + 7 + 5 + 7";
    EXPECT_EQ(laid.Laid(), 24);
    std::vector<float> offsets;
    for (const Vector3& at : places) {
      const SplineComputer::Sample s = road.Evaluate(road.Project(at));
      offsets.push_back(glm::dot(at - s.position, s.right));
      EXPECT_LE(std::fabs(offsets.back()), 1.7f) << "within the road's sideways reach";
    }
    // A line keeps to one side; an arc sweeps from one edge of the reach to the other.
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(offsets[k], -1.2f, 0.05f);
    EXPECT_NEAR(offsets[5], 1.5f, 0.05f);
    EXPECT_NEAR(offsets[8], 0.0f, 0.05f);
    EXPECT_NEAR(offsets[11], -1.5f, 0.05f);
    for (int k = 12; k < 17; ++k) EXPECT_NEAR(offsets[k], 1.2f, 0.05f);
    EXPECT_NEAR(offsets[17], -1.5f, 0.05f);
  }
}

TEST(RoadRide, TheBankIsInSightBeforeTheRoadEnds) {
  Engine engine(StrictEngineConfig(1));
  engine.SetRenderListWanted(true);
  engine.SetScreenSize(540, 960);
  levelrun::Enter(engine, "Level1", 1);
  Autopilot bot(2);
  int diamondsAtRoad = -1;
  std::optional<double> seenAtPercent;
  for (long long f = 0; f < 60 * 60; ++f) {
    const FrameOutput& out = engine.Frame(1.0f / 60.0f, bot.Next(f, FrameInput{}));
    const Snake* snake = FindObjectOfType<Snake>();
    const auto* follower = snake ? snake->GetComponent<SplineFollower>() : nullptr;
    if (!follower || !follower->spline) {
      if (diamondsAtRoad >= 0) break;  // the road is over: the finish took the follower
      continue;
    }
    if (diamondsAtRoad < 0) diamondsAtRoad = PrefsWrapper::Diamonds();
    GameObject* bank = Find("Bank");
    ASSERT_NE(bank, nullptr);
    const Vector4 clip = out.render.view.viewProj * Vector4(bank->transform.Position() + Vector3{0, 2, 0}, 1);
    const bool inView = clip.w > 0 && std::fabs(clip.x / clip.w) < 1 && std::fabs(clip.y / clip.w) < 1 && clip.z / clip.w < 1;
    if (inView && !seenAtPercent) seenAtPercent = follower->Percent();
  }
  ASSERT_TRUE(seenAtPercent.has_value()) << "the bank never came into view on the road";
  EXPECT_LT(*seenAtPercent, 0.85) << "in sight with the last sixth of the ride still ahead";
  EXPECT_GE(PrefsWrapper::Diamonds() - diamondsAtRoad, 10) << "the shifts take most of the road's diamonds";
}

}  // namespace

// The follower's pull: a fixed fraction of the gap beyond the spacing, fading with the gap
// inside it; the spacing is half of each part's depth plus 0.35.
#include "snake/SnakeTestBed.h"

#include <gtest/gtest.h>

namespace {

struct Pair {
  Engine engine{StrictEngineConfig()};
  GameObject& ahead = GameObject::Create("Ahead");
  GameObject& part = GameObject::Create("Part");
  SnakePartMovemet* follower = nullptr;

  /// Two parts with boxes `depth` deep along z; `part` stands `gap` behind `ahead`.
  Pair(float depth, float gap) {
    ahead.AddComponent<BoxCollider>().size = {1, 1, depth};
    part.AddComponent<BoxCollider>().size = {1, 1, depth};
    part.transform.SetPosition({0, 0, -gap});
    follower = &part.AddComponent<SnakePartMovemet>();
    follower->SetForwardPart(Ref<Transform>(ahead.transform));
  }
  float Gap() const { return glm::length(ahead.transform.Position() - part.transform.Position()); }
};

TEST(SnakePartMovemet, SpacingIsHalfOfEachDepthPlusTheGap) {
  struct Case {
    float depth, scaleZ, spacing;
  };
  const Case cases[] = {{1, 1, 1.35f}, {1, 2, 2.35f}, {1.15f, 1, 1.5f}, {0.5f, 1, 0.85f}};
  for (const Case& c : cases) {
    Pair p(c.depth, 5);
    p.ahead.transform.SetLocalScale({1, 1, c.scaleZ});
    p.part.transform.SetLocalScale({1, 1, c.scaleZ});
    p.follower->CalculateMaxDistace();
    EXPECT_NEAR(p.follower->MaxDistance(), c.spacing, 1e-5f) << "depth " << c.depth << " scale " << c.scaleZ;
  }
}

TEST(SnakePartMovemet, SpacingTakesEachPartsOwnDepth) {
  // A small wallet behind a big one (and the reverse): each half depth comes from its own
  // part, so taking either part twice moves the spacing by a whole unit.
  struct Case {
    float aheadDepth, aheadScaleZ, ownDepth, ownScaleZ, spacing;
  };
  const Case cases[] = {{2, 1.5f, 1, 1, 2.35f}, {1, 1, 2, 1.5f, 2.35f}, {1, 2, 0.5f, 1, 1.6f}};
  for (const Case& c : cases) {
    Pair p(1, 5);
    p.ahead.GetComponent<BoxCollider>()->size.z = c.aheadDepth;
    p.ahead.transform.SetLocalScale({1, 1, c.aheadScaleZ});
    p.part.GetComponent<BoxCollider>()->size.z = c.ownDepth;
    p.part.transform.SetLocalScale({1, 1, c.ownScaleZ});
    p.follower->CalculateMaxDistace();
    EXPECT_NEAR(p.follower->MaxDistance(), c.spacing, 1e-5f)
        << "ahead " << c.aheadDepth << "x" << c.aheadScaleZ << ", own " << c.ownDepth << "x" << c.ownScaleZ;
  }
}

TEST(SnakePartMovemet, ThePullFadesInsideTheSpacing) {
  struct Case {
    float gap, closedFraction;
  };
  // Spacing 1.5, step 0.02 s, speed 3: full pull closes 6 % of the gap per step.
  const Case cases[] = {{5.0f, 0.06f}, {1.6f, 0.06f}, {0.75f, 0.03f}, {0.375f, 0.015f}};
  for (const Case& c : cases) {
    Pair p(1.15f, c.gap);
    ASSERT_NEAR(p.follower->MaxDistance(), 1.5f, 1e-5f);
    p.engine.Frame(testbed::kStep);
    EXPECT_NEAR(p.Gap(), c.gap * (1 - c.closedFraction), 1e-4f) << "gap " << c.gap;
    EXPECT_NEAR(glm::dot(p.part.transform.Forward(), Vector3{0, 0, 1}), 1.0f, 1e-5f);
  }
}

TEST(SnakePartMovemet, WithoutAForwardPartItStays) {
  Engine engine{StrictEngineConfig()};
  GameObject& part = GameObject::Create("Part");
  part.AddComponent<BoxCollider>();
  part.transform.SetPosition({1, 2, 3});
  part.AddComponent<SnakePartMovemet>();
  engine.RunFrames(10, testbed::kStep);
  EXPECT_TRUE(Math::ApproximatelyEqual(part.transform.Position(), Vector3{1, 2, 3}));
}

TEST(SnakePartMovemet, OnlyOnTheRoadDoesItTakeTheHeightAhead) {
  for (bool onRoad : {false, true}) {
    Pair p(1, 4);
    p.ahead.transform.SetPosition({0, 2, 0});
    if (onRoad) p.follower->ChangeFollowingToRoad();
    p.engine.RunFrames(5, testbed::kStep);
    if (onRoad) {
      EXPECT_GT(p.part.transform.Position().y, 0.4f);
    } else {
      EXPECT_FLOAT_EQ(p.part.transform.Position().y, 0.0f);
    }
    // Facing stays level either way.
    EXPECT_NEAR(p.part.transform.Forward().y, 0.0f, 1e-5f);
  }
}

TEST(SnakePartMovemet, TheInitialHeadsFollowerRemovesItself) {
  testbed::Bed bed;
  bed.Step();
  EXPECT_EQ(bed.initialHead->gameObject.GetComponent<SnakePartMovemet>(), nullptr);
}

}  // namespace

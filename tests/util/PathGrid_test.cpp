// The grid search the autopilot and the food spawner share: ways round closed boxes, gaps
// that a given clearance does or does not pass, and a start that already lies too near.
#include "util/PathGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

PathGrid::Box Square(float x, float z, float half) { return {{x, z}, {half, 0}, {0, half}}; }

TEST(PathGrid, DistanceToATurnedBox) {
  const float s = std::sqrt(0.5f);
  const PathGrid::Box turned{{0, 0}, {s, s}, {-s, s}};  // a unit half side, turned by 45 degrees
  struct Case {
    Vector2 p;
    float distance;
  } cases[] = {{{0, 0}, 0}, {{3, 0}, 3 - std::sqrt(2.0f)}, {{2 * s, 2 * s}, 1}, {{0.2f, 0.1f}, 0}};
  for (const Case& c : cases) EXPECT_NEAR(turned.DistanceTo(c.p), c.distance, 1e-5f) << c.p.x << "," << c.p.y;
}

TEST(PathGrid, GoesRoundAWallThroughItsGapAndNotThroughANarrowerOne) {
  // A wall across z = 5 from x = -10 to 10 of boxes 1 apart, but for a gap round x = 0.
  struct Case {
    float gapHalf;  // half the free width between the boxes either side of x = 0
    float clearance;
    bool passes;
  } cases[] = {{1.0f, 0.8f, true}, {1.0f, 1.1f, false}, {2.0f, 1.1f, true}};
  for (const Case& c : cases) {
    PathGrid grid;
    grid.Reset({-10, 0}, {10, 10}, 0.1f);
    for (float x = c.gapHalf + 0.5f; x < 10.5f; x += 1.0f) {
      grid.Close(Square(x, 5, 0.5f), c.clearance);
      grid.Close(Square(-x, 5, 0.5f), c.clearance);
    }
    grid.SearchFrom({-6, 1});
    const float way = grid.WayTo({-6, 9});
    SCOPED_TRACE(testing::Message() << "gap " << 2 * c.gapHalf << ", clearance " << c.clearance);
    if (!c.passes) {
      EXPECT_EQ(way, PathGrid::kUnreachable);
      EXPECT_FALSE(grid.StepToward({-6, 9}, {-6, 1}, 1.5f).has_value());
      continue;
    }
    // Through the gap: at least the two straight runs to it and on from it, and no more
    // than eight neighbours a cell and the straight run through the gap make of them.
    const float viaGap = std::hypot(6.0f, 4.0f) * 2;
    EXPECT_GE(way, viaGap - 0.2f);
    EXPECT_LE(way, viaGap * 1.12f);
    const auto step = grid.StepToward({-6, 9}, {-6, 1}, 1.5f);
    ASSERT_TRUE(step.has_value());
    EXPECT_TRUE(grid.ClearLine({-6, 1}, *step));
    // The farthest point of the way in a straight run is in the gap, from its mouth (where
    // the boxes' clearance begins) to just through it.
    EXPECT_LT(std::abs(step->x), c.gapHalf) << step->x << "," << step->y;
    EXPECT_GT(step->y, 5.0f - 0.5f - c.clearance - 0.3f) << step->x << "," << step->y;
    EXPECT_LT(step->y, 5.0f + 0.5f + c.clearance + 0.2f) << step->x << "," << step->y;
  }
}

TEST(PathGrid, AStartTooNearABoxLeavesButDoesNotCrossIt) {
  PathGrid grid;
  grid.Reset({-5, -5}, {5, 5}, 0.1f);
  grid.Close({{0, 0}, {2, 0}, {0, 0.25f}}, 1.0f);  // a bar 4 long along x at z = 0
  grid.SearchFrom({0, -0.9f});                      // inside its closed band, below it
  EXPECT_FALSE(grid.IsOpen({0, -0.9f}));
  EXPECT_LT(grid.WayTo({0, -3}), 2.5f) << "out on its own side";
  // Over to the far side only round the bar's end, never through it.
  EXPECT_GT(grid.WayTo({0, 3}), 2 * std::hypot(3.25f, 1.5f));
  EXPECT_NE(grid.WayTo({0, 3}), PathGrid::kUnreachable);
}

TEST(PathGrid, AGoalInsideAClosedBandIsReachedWithinItsSlack) {
  PathGrid grid;
  grid.Reset({-5, -5}, {5, 5}, 0.1f);
  grid.Close(Square(0, 2, 0.5f), 1.0f);
  grid.SearchFrom({0, -3});
  const Vector2 food{0, 0.8f};  // lies against the box: its cell is closed
  EXPECT_FALSE(grid.IsOpen(food));
  EXPECT_EQ(grid.WayTo(food), PathGrid::kUnreachable);
  EXPECT_NEAR(grid.WayTo(food, 0.5f), 3.3f, 0.15f);
}

// Everything a search leaves behind that its users read: the way to every cell and where
// the way to a few goals heads from a few points along it (which walks the cells each way
// came from), folded into one number. The search may be made faster, never different: the
// autopilot's play and the spawner's layouts follow from these values to the bit.
std::uint64_t Fold(std::uint64_t hash, float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int b = 0; b < 4; ++b) hash = (hash ^ ((bits >> (8 * b)) & 0xFF)) * 1099511628211ull;
  return hash;
}

struct Layout {
  std::uint64_t seed;
  int boxes;
  float soft;
  Vector2 from;  // may lie off the grid
  bool fromInside;  // the first box lies over `from`, which leaves its band the way out only
  std::uint64_t hash;
  int reached;
};

std::uint64_t Searched(const Layout& layout, int& reached) {
  std::uint64_t state = layout.seed;
  auto next = [&state](float low, float high) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return low + (high - low) * static_cast<float>((state >> 40) & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
  };
  PathGrid grid;
  grid.Reset({-8, -6}, {9, 11}, 0.25f);
  for (int b = 0; b < layout.boxes; ++b) {
    const float turn = next(0, 6.2831853f), half = next(0.3f, 1.2f);
    const Vector2 along{std::cos(turn), std::sin(turn)};
    const Vector2 centre{next(-8, 9), next(-6, 11)};
    grid.Close({b == 0 && layout.fromInside ? layout.from + Vector2{0.4f, 0} : centre, along * half, Vector2{-along.y, along.x} * (half * 0.8f)}, next(0.5f, 1.2f),
               layout.soft);
  }
  if (layout.fromInside) {
    EXPECT_FALSE(grid.IsOpen(layout.from)) << "seed " << layout.seed;
  }
  grid.SearchFrom(layout.from);
  std::uint64_t hash = 1469598103934665603ull;
  reached = 0;
  for (int r = 0; r < grid.Rows(); ++r)
    for (int c = 0; c < grid.Columns(); ++c) {
      const float way = grid.WayTo({-8 + (c + 0.5f) * 0.25f, -6 + (r + 0.5f) * 0.25f});
      reached += way != PathGrid::kUnreachable;
      hash = Fold(hash, way);
    }
  const Vector2 goals[] = {{8, 10}, {-7, 10}, {0, 0}, {8.5f, -5.5f}};
  for (const Vector2 goal : goals)
    for (const bool straighten : {false, true})
      for (const float ahead : {0.5f, 1.5f, 4.0f})
        if (auto step = grid.StepToward(goal, layout.from, ahead, 0.6f, straighten)) {
          hash = Fold(Fold(hash, step->x), step->y);
        } else {
          hash = Fold(hash, -1);
        }
  return hash;
}

TEST(PathGrid, SearchesGiveTheseExactWaysAndSteps) {
  const Layout layouts[] = {
      {1, 10, 0.8f, {0, -5}, false, 14323777002689444959ull, 3571},
      {2, 25, 0.8f, {1, 2}, true, 6836552043789042143ull, 2666},
      {3, 40, 0, {-7.9f, 10.9f}, false, 9974918810575570186ull, 651},
      {4, 15, 0.8f, {-20, 3}, false, 2669097912134209427ull, 2888},
      {5, 30, 0, {2, 3}, true, 14503331329376937438ull, 1995},
  };
  for (const Layout& layout : layouts) {
    int reached = 0;
    const std::uint64_t hash = Searched(layout, reached);
    EXPECT_EQ(hash, layout.hash) << "seed " << layout.seed;
    EXPECT_EQ(reached, layout.reached) << "seed " << layout.seed;
  }
}

}  // namespace

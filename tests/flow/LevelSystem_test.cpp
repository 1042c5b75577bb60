// The level selection: fixed-order groups, the weighted draw and its weights, overlapping
// ranges, and what an index no group covers plays.
#include "flow/FlowKit.h"

#include "flow/LevelData.h"
#include "flow/LevelSystem.h"
#include "persistence/PrefsWrapper.h"

#include <map>
#include <set>

using flowkit::Kit;
using Group = LevelSystem::GroupItem;
using Item = LevelSystem::LevelItem;

namespace {

// Gives each name an equal weight of 1 and leaves the group's other settings at their defaults.
// Names may be fewer than the indices in the range; several tests rely on that to see the entries
// cycle.
Group Fixed(int lo, int hi, std::vector<std::string> names) {
  Group g;
  g.lowerRange = lo;
  g.upperRange = hi;
  for (auto& n : names) g.levels.push_back(Item{n, 1});
  return g;
}
// Same entries and equal weights as Fixed, with only the selection mode switched, so a test can
// compare the two modes on like data.
Group Random(int lo, int hi, std::vector<std::string> names) {
  Group g = Fixed(lo, hi, std::move(names));
  g.randomSelection = true;
  return g;
}

class Selection : public ::testing::Test {
 protected:
  // The fixed seed makes the draws repeatable from run to run. The returned reference belongs to
  // the engine held by the kit, so it is good only while that object lives.
  LevelSystem& Make(std::vector<Group> groups) {
    kit.Start(1234);
    GameObject& o = GameObject::Create("Levels");
    LevelSystem& system = o.AddComponent<LevelSystem>();
    // The groups go in after the component is added and no frame runs here, so the weights stay as
    // given until a test calls Frames, which resets them.
    system.groups = std::move(groups);
    return system;
  }
  Kit kit;
};

TEST_F(Selection, FixedGroupsByIndex) {
  std::vector<std::string> nine = {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9"};
  LevelSystem& s = Make({Fixed(1, 9, nine), Fixed(10, 20, {"B0", "B1", "B2"})});
  struct Case {
    int index;
    // Past the first group the entry is the index modulo the group's size, not an offset from its
    // lower bound: 10 % 3 = 1 gives B1, and 12 % 3 = 0 gives B0.
    const char* scene;
  };
  // The first group counts from its index 1; later groups cycle from index 0.
  for (Case c : {Case{1, "A1"}, Case{9, "A9"}, Case{10, "B1"}, Case{11, "B2"}, Case{12, "B0"}, Case{13, "B1"}})
    EXPECT_EQ(s.GetLevel(c.index), c.scene) << "index " << c.index;
}

TEST_F(Selection, StoredLevelIsOneAboveTheIndex) {
  LevelSystem& s = Make({Fixed(1, 3, {"A1", "A2", "A3"})});
  // Stored level 3 means index 2, and the first group counts from 1, so entry 2 - 1 = 1 is A2.
  PrefsWrapper::SetLevel(3);
  EXPECT_EQ(s.GetRandomLevel(), "A2");
}

TEST_F(Selection, OverlappingRangesPreferTheEarlierGroup) {
  LevelSystem& s = Make({Fixed(1, 5, {"A1", "A2", "A3", "A4", "A5"}), Fixed(5, 9, {"B0"}), Random(0, 9, {"C"})});
  // Both range ends are inclusive: 5 lies in all three groups and the first listed wins, while 0
  // lies only in the last and 10 in none, which yields -1.
  EXPECT_EQ(s.GetGroupIndex(5), 0);
  EXPECT_EQ(s.GetLevel(5), "A5");
  EXPECT_EQ(s.GetGroupIndex(6), 1);
  EXPECT_EQ(s.GetGroupIndex(0), 2);
  EXPECT_EQ(s.GetGroupIndex(10), -1);
}

TEST_F(Selection, DrawZeroesTheChosenAndRaisesTheOthers) {
  LevelSystem& s = Make({Random(0, 9, {"X", "Y", "Z"})});
  // All three start at weight 1, so any may come first; the checks below compare against whichever
  // was drawn.
  const std::string first = s.GetLevel(3);
  for (const Item& item : s.groups[0].levels) {
    if (item.level == first)
      EXPECT_EQ(item.probability, 0.0f);
    else
      EXPECT_FLOAT_EQ(item.probability, 1.0001f);
  }
  // Until every scene has come up once, a drawn one is all but ruled out.
  std::set<std::string> seen{first};
  // Two more draws must bring the two remaining names, since a repeat would leave the set with
  // fewer than three.
  seen.insert(s.GetLevel(3));
  seen.insert(s.GetLevel(3));
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(Selection, SingleEntryRandomGroupAlwaysYieldsIt) {
  LevelSystem& s = Make({Random(0, 9, {"Only"})});
  // From the second pass on the group's total weight is 0, because the only entry was zeroed by
  // the first draw. The selection must still return it.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.GetLevel(4), "Only");
  EXPECT_EQ(s.groups[0].levels[0].probability, 0.0f);
}

TEST_F(Selection, DrawFollowsTheWeights) {
  LevelSystem& s = Make({Random(0, 9, {"Light", "Heavy"})});
  std::map<std::string, int> counts;
  for (int i = 0; i < 2000; ++i) {
    // Each draw changes the weights, so they are set back every time; otherwise the two names
    // would nearly alternate. The expected share is 3 / (1 + 3) = 0.75, and 0.04 is about four
    // standard deviations over 2000 draws.
    s.groups[0].levels[0].probability = 1;
    s.groups[0].levels[1].probability = 3;
    counts[s.GetLevel(2)]++;
  }
  EXPECT_NEAR(counts["Heavy"] / 2000.0, 0.75, 0.04);
}

TEST_F(Selection, WeightsResetBeforeTheFirstFrameAndAreSavedOnDestroy) {
  LevelSystem& s = Make({Random(0, 9, {"X", "Y"})});
  // An odd weight that the first frame must replace with 1. The draw comes after that frame, so
  // that its changed weights are what gets saved.
  s.groups[0].levels[0].probability = 7;
  kit.Frames(1);
  EXPECT_EQ(s.groups[0].levels[0].probability, 1.0f);
  s.GetLevel(0);
  // Copied before the destroy, because the component and its groups are gone once the next frame
  // has carried it out.
  std::vector<float> weights{s.groups[0].levels[0].probability, s.groups[0].levels[1].probability};
  Destroy(s.gameObject);
  kit.Frames(1);
  ASSERT_EQ(LevelData::groupsSaved().size(), 1u);
  EXPECT_EQ(LevelData::groupsSaved()[0].levels[0].probability, weights[0]);
  EXPECT_EQ(LevelData::groupsSaved()[0].levels[1].probability, weights[1]);
}

TEST_F(Selection, IndicesNoGroupCoversStillPlayAScene) {
  LevelSystem& s = Make({Fixed(1, 3, {"A1", "A2", "A3"}), Fixed(6, 8, {"B0", "B1"})});
  struct Case {
    int index;
    const char* scene;
    const char* why;
  };
  // The first group still subtracts 1 beyond its range, so index 4 gives (4 - 1) % 3 = 0, A1. The
  // second uses the plain index, so 9 % 2 = 1 gives B1.
  for (Case c : {Case{-3, "A1", "below every group: the lowest group's first scene"},
                 Case{0, "A1", "below every group"},
                 Case{4, "A1", "a gap: the group ending below, cycling"},
                 Case{9, "B1", "past the last group: it goes on cycling"}})
    EXPECT_EQ(s.GetLevel(c.index), c.scene) << c.why;
}

TEST_F(Selection, FirstGroupPastItsEntriesCycles) {
  LevelSystem& s = Make({Fixed(1, 9, {"A1", "A2", "A3"})});
  // With three entries, (4 - 1) % 3 = 0 wraps to A1 and (5 - 1) % 3 = 1 gives A2, although the
  // range runs to 9.
  EXPECT_EQ(s.GetLevel(4), "A1");
  EXPECT_EQ(s.GetLevel(5), "A2");
}

TEST_F(Selection, BrokenGroupsAreRefusedWhenTheSceneLoads) {
  kit.Start();
  Group reversed = Fixed(5, 3, {"A1"});
  Group unnamed = Fixed(1, 3, {""});
  Group negative = Random(1, 3, {"A1", "A2"});
  negative.levels[1].probability = -1;
  struct Case {
    Group group;
    const char* says;
  };
  for (const Case& c : {Case{Group{}, "has no levels"}, Case{reversed, "above upperRange"},
                        Case{unnamed, "names no scene"}, Case{negative, "must be finite and not negative"}}) {
    GameObject& o = GameObject::Create("Levels");
    // Added dormant so that the groups are in place before Awake, as a scene load does.
    LevelSystem& s = o.AddComponentDormant<LevelSystem>();
    // A valid group stands first so that the error has to name position 1, proving that the check
    // goes past the first group and reports the right one.
    s.groups = {Fixed(1, 3, {"Fine"}), c.group};
    try {
      s.Awake();
      // Reached only when Awake accepts the bad group. An exception of another type is not caught
      // here and fails the test as well.
      ADD_FAILURE() << "accepted a group that " << c.says;
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("groups[1]"), std::string::npos) << e.what();
    }
  }
}

TEST(MainScene, GroupsNameRealLevelScenes) {
  nlohmann::json main = flowkit::ReadJson(flowkit::SourceAssets() / "scenes" / "Main.json");
  // The result points into the parsed document, so main must outlive every use of it.
  nlohmann::json* system = flowkit::FindComponent(main["objects"], "LevelSystem");
  ASSERT_NE(system, nullptr);
  bool fixedFirst = false, anyRandom = false;
  for (std::size_t i = 0; i < (*system)["groups"].size(); ++i) {
    const auto& g = (*system)["groups"][i];
    // A missing randomSelection counts as false, that is, fixed order. With no groups at all the
    // flag stays false and the test fails.
    if (i == 0) fixedFirst = !g.value("randomSelection", false);
    anyRandom = anyRandom || g.value("randomSelection", false);
    for (const auto& item : g["levels"])
      EXPECT_TRUE(std::filesystem::exists(flowkit::SourceAssets() / "scenes" / (item["level"].get<std::string>() + ".json")))
          << item["level"];
  }
  EXPECT_TRUE(fixedFirst);
  EXPECT_TRUE(anyRandom);
}

// The levels are laid out to grow harder one after the other, and the level check plays
// scene LevelN at stored level N: the first groups must play them in that order, every
// shipped level once, before any draw.
TEST_F(Selection, MainPlaysEveryShippedLevelInItsOrderBeforeThePool) {
  nlohmann::json main = flowkit::ReadJson(flowkit::SourceAssets() / "scenes" / "Main.json");
  nlohmann::json* system = flowkit::FindComponent(main["objects"], "LevelSystem");
  ASSERT_NE(system, nullptr);
  std::vector<Group> groups;
  for (const auto& g : (*system)["groups"]) {
    std::vector<std::string> names;
    for (const auto& item : g["levels"]) names.push_back(item["level"].get<std::string>());
    // Only names, ranges and mode are taken from the scene; every weight becomes 1.
    groups.push_back(g.value("randomSelection", false) ? Random(g["lowerRange"], g["upperRange"], names)
                                                       : Fixed(g["lowerRange"], g["upperRange"], names));
  }
  int shipped = 0;
  // Counts upward from Level1 and stops at the first number without a file, so a gap in the
  // numbering ends the count.
  while (std::filesystem::exists(flowkit::SourceAssets() / "scenes" / ("Level" + std::to_string(shipped + 1) + ".json")))
    ++shipped;
  ASSERT_GE(shipped, 15);
  LevelSystem& s = Make(groups);
  // The index is one below the stored level, so with 15 scenes the last step is index 14, which
  // must give Level15.
  for (int index = 1; index < shipped; ++index)
    EXPECT_EQ(s.GetLevel(index), "Level" + std::to_string(index + 1)) << "index " << index;
  // Past the last one the game goes on drawing among the harder levels.
  const Group& pool = groups.at(static_cast<std::size_t>(s.GetGroupIndex(shipped)));
  // Had no group covered this index, the -1 cast to an unsigned size would make at() throw rather
  // than read outside the vector.
  EXPECT_TRUE(pool.randomSelection);
  // Skips the five letters of "Level" to read the number, so Level12 gives 12; a pool scene must
  // be named that way.
  for (const Item& item : pool.levels) EXPECT_GE(std::stoi(item.level.substr(5)), 6) << item.level;
}

}  // namespace

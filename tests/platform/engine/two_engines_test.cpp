// Two engines in one process share nothing: made one after the other, the second starts
// as fresh as the first did; side by side with their frames interleaved, each keeps its
// own clock, generator, pools, singletons, lists, log and data folder.
#include "TestEngine.h"

#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/GameObject.h"
#include "platform/core/ObjectPool.h"
#include "platform/core/SceneSingleton.h"
#include "platform/core/Time.h"
#include "platform/services/Services.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The instance is claimed in Awake and given up in OnDestroy, so HasInstance follows the life of
// the object in whichever engine is current.
class Beacon : public Component, public SceneSingleton<Beacon> {
 public:
  void Awake() override { ClaimInstance(); }
  void OnDestroy() override { ReleaseInstance(); }
};

// Counts the updates it receives, which shows how many frames its own engine has run, whatever
// another engine did meanwhile.
class Ticker : public Component {
 public:
  int ticks = 0;
  void Update() override { ++ticks; }
};

// Draws from the current engine's generator and moves it on by n. The wide range makes it very
// unlikely that two different sequences agree by chance.
std::vector<int> Draws(int n) {
  std::vector<int> out;
  for (int i = 0; i < n; ++i) out.push_back(Random::Range(0, 1000000));
  return out;
}

// Compares whole lines in the current engine's captured log, so a line that merely contains the
// text doesn't count.
bool Logged(const std::string& line) {
  for (const std::string& l : Debug::Captured())
    if (l == line) return true;
  return false;
}

/// The scaled clock after `frames` frames of `dt`, summed as the engine sums it.
double ClockAfter(int frames, float dt) {
  // Adding step by step repeats the rounding of the running clock. Multiplying frames by dt could
  // differ in the last bits and break the exact comparisons below.
  double t = 0;
  for (int i = 0; i < frames; ++i) t += dt;
  return t;
}

class TwoEngines : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name and a random number keep runs that happen at the same time, or leftovers of
    // an earlier run, from sharing saved preferences.
    root = fs::temp_directory_path() /
           ("tally-two-engines-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            "-" + std::to_string(std::random_device{}()));
    fs::create_directories(root);
  }
  void TearDown() override {
    // The error_code form keeps a failed cleanup from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  /// A quiet engine saving its preferences into its own folder under the test's root.
  EngineConfig OnFolder(const std::string& folder, std::uint64_t seed) const {
    EngineConfig config = StrictEngineConfig(seed);
    // In-memory services would never write prefs.json, and SavedLevel reads that file from the
    // disk.
    config.inMemoryServices = false;
    config.dataFolder = root / folder;
    return config;
  }
  int SavedLevel(const std::string& folder) const {
    std::ifstream in(root / folder / "prefs.json");
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str()).at("Level").get<int>();
  }
  fs::path root;
};

TEST_F(TwoEngines, OneAfterTheOtherTheSecondStartsAsFreshAsTheFirst) {
  std::vector<int> firstDraws;
  {
    Engine first(OnFolder("first", 5));
    // Drawn before anything else runs, so these are the first three values for seed 5. The second
    // engine is asked for its first three as well.
    firstDraws = Draws(3);
    first.RunFrames(30, 1.0f / 60);
    GameObject::Create("Beacon").AddComponent<Beacon>();
    // Forty objects are made and destroyed, then a frame is run, so that freed slots really exist
    // when this engine ends. Without them the check for zero free slots in the second engine would
    // prove little.
    for (int i = 0; i < 40; ++i) Destroy(GameObject::Create("Temp").AddComponent<Ticker>().gameObject);
    first.RunFrames(1);
    Debug::Log("said by the first engine");
    Prefs::SetInt("Level", 9);
    ASSERT_TRUE(Beacon::HasInstance());
    if (engine_detail::ObjectPoolsInUse()) {
      ASSERT_GT(engine_detail::ObjectPools().slotsFree, 0u);
    }
  }
  // The block's end destroyed the first engine, and no other exists yet, so the static calls have
  // nothing to act on.
  EXPECT_FALSE(Engine::HasCurrent());
  EXPECT_THROW(Time::FrameCount(), std::logic_error) << "no idle clock keeps the last engine's time";
  EXPECT_THROW(Random::Value(), std::logic_error) << "no idle generator continues its sequence";
  EXPECT_FALSE(Beacon::HasInstance());

  Engine second(OnFolder("second", 5));
  EXPECT_EQ(Time::FrameCount(), 0);
  EXPECT_EQ(Time::TimeSinceStart(), 0.0);
  EXPECT_EQ(Draws(3), firstDraws) << "the same seed gives the same sequence from its start";
  EXPECT_FALSE(Beacon::HasInstance());
  EXPECT_FALSE(Logged("said by the first engine"));
  // The default of 1 comes back because this folder has no saved level; a 9 would mean that the
  // first engine's preferences had leaked.
  EXPECT_EQ(Prefs::GetInt("Level", 1), 1);
  EXPECT_EQ(Application::DataFolder(), root / "second");
  const engine_detail::ObjectPoolCensus pools = engine_detail::ObjectPools();
  EXPECT_EQ(pools.slotsInUse, 0u);
  EXPECT_EQ(pools.slotsFree, 0u) << "the first engine's freed slots went with it";
  EXPECT_EQ(SavedLevel("first"), 9);
}

TEST_F(TwoEngines, SideBySideWithFramesInterleavedEachKeepsItsOwn) {
  Engine a(OnFolder("a", 3));
  Engine b(OnFolder("b", 3));
  EXPECT_EQ(&Engine::Current(), &b) << "the newest is current";

  Ticker* tickA = nullptr;
  Ticker* tickB = nullptr;
  {
    // While the scope lives, the static calls (Create, Log, Prefs) go to a; at the end of the
    // block b is current again.
    Engine::Scope in(a);
    GameObject::Create("A").AddComponent<Beacon>();
    tickA = &GameObject::Create("TickA").AddComponent<Ticker>();
    Debug::Log("said by a");
    Prefs::SetInt("Level", 4);
  }
  {
    Engine::Scope in(b);
    EXPECT_FALSE(Beacon::HasInstance()) << "a's singleton is a's";
    EXPECT_TRUE(FindObjectsOfType<Ticker>().empty());
    EXPECT_FALSE(Logged("said by a"));
    EXPECT_EQ(Prefs::GetInt("Level", 1), 1);
    GameObject::Create("B").AddComponent<Beacon>();
    tickB = &GameObject::Create("TickB").AddComponent<Ticker>();
    // The second Ticker makes the lists differ in size, one in a and two in b, so a shared list
    // would show.
    GameObject::Create("TickB2").AddComponent<Ticker>();
    Prefs::SetInt("Level", 7);
  }

  // a runs 10 frames and b runs 5, at i = 0, 2, 4, 6 and 8. Since b's frames are twice as long,
  // both clocks reach about a third of a second by different sums and counts.
  for (int i = 0; i < 10; ++i) {
    a.Frame(1.0f / 60);
    if (i % 2 == 0) b.Frame(1.0f / 30);
  }
  EXPECT_EQ(&Engine::Current(), &b) << "a frame puts back the engine that was current";

  {
    Engine::Scope in(a);
    EXPECT_EQ(Time::FrameCount(), 10);
    EXPECT_EQ(Time::TimeSinceStart(), ClockAfter(10, 1.0f / 60));
    EXPECT_EQ(Beacon::Instance().gameObject.name, "A");
    EXPECT_EQ(FindObjectsOfType<Ticker>().size(), 1u);
    EXPECT_TRUE(Logged("said by a"));
    EXPECT_EQ(Application::DataFolder(), root / "a");
  }
  {
    Engine::Scope in(b);
    EXPECT_EQ(Time::FrameCount(), 5);
    EXPECT_EQ(Time::TimeSinceStart(), ClockAfter(5, 1.0f / 30));
    EXPECT_EQ(Beacon::Instance().gameObject.name, "B");
    EXPECT_EQ(FindObjectsOfType<Ticker>().size(), 2u);
    EXPECT_FALSE(Logged("said by a"));
  }
  EXPECT_EQ(tickA->ticks, 10);
  EXPECT_EQ(tickB->ticks, 5);

  // One seed, two generators: each draws its own sequence from the start, whatever the
  // other drew in between.
  std::vector<int> fromA, fromB;
  // Taking turns matters: with one shared generator, a would get the first, third, fifth and
  // seventh values and b the ones between, so the lists would differ.
  for (int i = 0; i < 4; ++i) {
    {
      Engine::Scope in(a);
      fromA.push_back(Random::Range(0, 1000000));
    }
    Engine::Scope in(b);
    fromB.push_back(Random::Range(0, 1000000));
  }
  EXPECT_EQ(fromA, fromB);

  if (engine_detail::ObjectPoolsInUse()) {
    // Measured just before a makes five more objects and compared just after, so b's count would
    // move if the pools were shared.
    std::size_t inUseB = 0;
    {
      Engine::Scope in(b);
      inUseB = engine_detail::ObjectPools().slotsInUse;
    }
    {
      Engine::Scope in(a);
      for (int i = 0; i < 5; ++i) GameObject::Create("More").AddComponent<Ticker>();
    }
    Engine::Scope in(b);
    EXPECT_EQ(engine_detail::ObjectPools().slotsInUse, inUseB) << "a's objects come from a's pools";
  }
  // Both engines are still alive here, so the saved values are on the disk without waiting for an
  // engine to end.
  EXPECT_EQ(SavedLevel("a"), 4);
  EXPECT_EQ(SavedLevel("b"), 7);
}

}  // namespace

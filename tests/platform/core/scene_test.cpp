// Scene loads and unloads take effect at the end of the frame (unloads first), the active
// scene receives new objects, keep-across-loads objects survive a full replace, and bad
// names or broken files fail at the request.
#include "CoreFixture.h"

#include "platform/core/Registry.h"
#include "platform/core/Scene.h"

#include <fstream>
#include <unistd.h>

using Strings = std::vector<std::string>;

/// A scene-file component that records like Recorder.
class CoreSceneProbe : public Recorder {};
// Registration lets scene files name this type in a "type" entry, so the string written by
// MakeAssets must match the class name exactly.
REGISTER_COMPONENT(CoreSceneProbe);

namespace {

// Builds a new asset directory on each call and returns its root. The process id keeps parallel
// test processes apart, and the counter separates calls within one process, so a test may rewrite
// its files without touching another test's.
std::filesystem::path MakeAssets() {
  static int counter = 0;
  auto dir = std::filesystem::temp_directory_path() /
             ("tally_core_scenes_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  std::filesystem::create_directories(dir / "scenes");
  std::filesystem::create_directories(dir / "templates");
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before an engine reads it.
  std::ofstream(dir / "project.json") << R"({"layers": ["Default"], "tags": ["Untagged"], "fixedDeltaTime": 0.02})";
  // Each file holds one object named after its scene, so "Alpha" gives "AlphaProbe", and that name
  // starts its journal entries, as in "AlphaProbe.Awake".
  for (const char* name : {"Alpha", "Beta"})
    std::ofstream(dir / "scenes" / (std::string(name) + ".json"))
        << R"({"objects": [{"id": "p", "name": ")" << name << R"(Probe", "components": [{"type": "CoreSceneProbe"}]}]})";
  // The text stops in the middle of a value, so this scene exists on disk but cannot be parsed.
  std::ofstream(dir / "scenes" / "Broken.json") << R"({"objects": [{"name": "X", "components": [{"type": )";
  return dir;
}

class SceneTest : public CoreTest {
 protected:
  // The base fixture has to be set up first, because RestartOn then replaces its engine with one
  // that reads the new assets.
  void SetUp() override {
    CoreTest::SetUp();
    RestartOn(MakeAssets());
  }
};

}  // namespace

TEST_F(SceneTest, RequestedLoadCountsAsLoadedOnlyFromTheEndOfTheFrame) {
  // Starts as true so that the later EXPECT_FALSE also proves that the callback ran.
  bool loadedInFrame = true;
  GameObject::Create("Asker").AddComponent<Recorder>().onUpdate = [&](Recorder& self) {
    self.onUpdate = nullptr;
    SceneManager::LoadScene("Alpha", LoadSceneMode::Additive);
    loadedInFrame = SceneManager::IsLoaded("Alpha");
  };
  engine.Frame(kStep);
  EXPECT_FALSE(loadedInFrame);
  EXPECT_TRUE(SceneManager::IsLoaded("Alpha"));
  EXPECT_EQ(JournalOf("AlphaProbe"), (Strings{"AlphaProbe.Awake", "AlphaProbe.OnEnable"}))
      << "woken at the end of the frame; Start comes next frame";
  engine.Frame(kStep);
  // The two entries checked above hold indices 0 and 1. Using at() makes a missing third entry
  // throw instead of reading past the end.
  EXPECT_EQ(JournalOf("AlphaProbe").at(2), "AlphaProbe.Start");
}

TEST_F(SceneTest, UnloadIsVisibleAtOnceAndRemovesObjectsAtTheEndOfTheFrame) {
  engine.LoadSceneNow("Alpha", LoadSceneMode::Additive);
  // The handle turns false once the object is destroyed, which a plain pointer could not show.
  Ref<GameObject> probe(GameObject::Find("AlphaProbe"));
  ASSERT_TRUE(probe);
  SceneManager::UnloadScene("Alpha");
  EXPECT_FALSE(SceneManager::IsLoaded("Alpha"));
  EXPECT_EQ(SceneManager::GetSceneByName("Alpha"), nullptr);
  EXPECT_TRUE(probe) << "its objects stay until the end of the frame";
  engine.Frame(kStep);
  EXPECT_FALSE(probe);
  EXPECT_EQ(JournalOf("AlphaProbe").back(), "AlphaProbe.OnDestroy");
}

TEST_F(SceneTest, UnloadsRunBeforeLoadsInOneFrame) {
  engine.LoadSceneNow("Alpha", LoadSceneMode::Additive);
  // This frame gets the probe's Start out of the way, so the journal checked below holds only the
  // regular per-frame calls.
  engine.Frame(kStep);
  SceneManager::LoadScene("Alpha", LoadSceneMode::Additive);  // asked first, done second
  SceneManager::UnloadScene("Alpha");
  Journal().clear();
  engine.Frame(kStep);
  // Both probes have the same name, so only the order tells them apart: the old one runs its whole
  // frame and is destroyed, then the new one wakes.
  EXPECT_EQ(Journal(), (Strings{"AlphaProbe.FixedUpdate", "AlphaProbe.Update", "AlphaProbe.LateUpdate", "AlphaProbe.OnDisable", "AlphaProbe.OnDestroy", "AlphaProbe.Awake", "AlphaProbe.OnEnable"}));
  EXPECT_EQ(SceneManager::LoadedScenes().size(), 2u) << "the empty start scene and the new Alpha";
}

TEST_F(SceneTest, NewObjectsGoIntoTheActiveSceneAndTheNextOneTakesOver) {
  engine.LoadSceneNow("Alpha", LoadSceneMode::Single);
  engine.LoadSceneNow("Beta", LoadSceneMode::Additive);
  Scene& alpha = *SceneManager::GetSceneByName("Alpha");
  Scene& beta = *SceneManager::GetSceneByName("Beta");
  EXPECT_EQ(&SceneManager::GetActiveScene(), &alpha) << "additive loads leave the active scene";
  EXPECT_EQ(&GameObject::Create("InAlpha").GetScene(), &alpha);
  SceneManager::SetActiveScene(beta);
  EXPECT_EQ(&GameObject::Create("InBeta").GetScene(), &beta);
  // Beta is the active scene here, so unloading it forces another loaded scene to take over, and
  // Alpha is the only one left.
  SceneManager::UnloadScene("Beta");
  engine.Frame(kStep);
  EXPECT_EQ(&SceneManager::GetActiveScene(), &alpha);
  // InBeta came from no file. It goes because it was created while Beta was active and so belonged
  // to it.
  EXPECT_EQ(GameObject::Find("InBeta"), nullptr);
}

TEST_F(SceneTest, SingleLoadReplacesAllButKeptObjects) {
  engine.LoadSceneNow("Alpha", LoadSceneMode::Single);
  GameObject& kept = GameObject::Create("Kept");
  DontDestroyOnLoad(kept);
  Ref<GameObject> keptHandle(kept);
  Ref<GameObject> plain(GameObject::Create("Plain"));
  SceneManager::LoadScene("Beta");
  engine.Frame(kStep);
  EXPECT_TRUE(keptHandle);
  EXPECT_FALSE(plain);
  // The next line indexes the list, so a wrong size must stop the test. A count of 1 also shows
  // that the scene holding kept objects is not listed.
  ASSERT_EQ(SceneManager::LoadedScenes().size(), 1u);
  EXPECT_EQ(SceneManager::LoadedScenes()[0]->Name(), "Beta");
  EXPECT_EQ(SceneManager::GetActiveScene().Name(), "Beta");
  EXPECT_EQ(GameObject::Find("Kept"), &kept) << "kept objects are still found";
}

TEST_F(SceneTest, BadNamesAndBrokenFilesFailAtTheRequest) {
  // In order: a path that climbs out, an empty name, a subdirectory, a leading digit, a file
  // extension and a space.
  for (const char* bad : {"../x", "", "a/b", "9lives", "Main.json", "a b"})
    EXPECT_THROW(SceneManager::LoadScene(bad), DataError) << bad;
  EXPECT_THROW(SceneManager::LoadScene("Broken"), DataError);
  EXPECT_THROW(SceneManager::LoadScene("Missing"), DataError);
  engine.Frame(kStep);
  EXPECT_EQ(SceneManager::LoadedScenes().size(), 1u) << "nothing was queued";
  EXPECT_TRUE(SceneManager::IsValidSceneName("Level_12"));
}

// A file that passed its check once is not built twice while it reads the same; one
// changed on disk since is checked again, and its fault still fails the request.
TEST_F(SceneTest, AFileChangedSinceItsLastLoadIsCheckedAgain) {
  // The test rewrites a scene file later, so it needs the path and restarts on a directory of its
  // own.
  const std::filesystem::path assets = MakeAssets();
  RestartOn(assets);
  engine.LoadSceneNow("Alpha", LoadSceneMode::Single);
  // The second round requests files whose text has not changed since the first. Each round ends on
  // Alpha, so Beta is not loaded when its file is rewritten.
  for (int load = 0; load < 2; ++load) {
    SceneManager::LoadScene("Beta");
    engine.Frame(kStep);
    SceneManager::LoadScene("Alpha");
    engine.Frame(kStep);
  }
  ASSERT_EQ(SceneManager::GetActiveScene().Name(), "Alpha");
  // The new text is valid JSON with an unregistered component type, so the request can fail only
  // if the contents are checked again, not just parsed.
  std::ofstream(assets / "scenes" / "Beta.json", std::ios::trunc)
      << R"({"objects": [{"name": "BetaProbe", "components": [{"type": "NoSuchComponent"}]}]})";
  EXPECT_THROW(SceneManager::LoadScene("Beta"), DataError);
  engine.Frame(kStep);
  EXPECT_EQ(SceneManager::GetActiveScene().Name(), "Alpha") << "nothing was queued";
}

TEST_F(SceneTest, EveryLoadRestartsTheTimeSinceLevelLoad) {
  engine.RunFrames(10, 0.1f);
  EXPECT_NEAR(Time::TimeSinceLevelLoad(), 1.0, 1e-4);
  SceneManager::LoadScene("Alpha", LoadSceneMode::Additive);
  engine.Frame(0.1f);
  // The load happens at the end of the frame, after its 0.1 s was counted, so the clock reads 0
  // and not 0.1.
  EXPECT_NEAR(Time::TimeSinceLevelLoad(), 0.0, 1e-6);
  engine.Frame(0.1f);
  EXPECT_NEAR(Time::TimeSinceLevelLoad(), 0.1, 1e-4);
  // Ten frames, the loading frame and one more make 12 x 0.1 = 1.2 s; a load does not reset this
  // clock.
  EXPECT_NEAR(Time::TimeSinceStart(), 1.2, 1e-4);
}

class CoreAwakeThrower : public Component {
 public:
  void Awake() override { throw DataError("digit table is empty"); }
};
REGISTER_COMPONENT(CoreAwakeThrower);

TEST_F(SceneTest, StrictLoadOutsideAFrameFailsAtOnceWhenAnAwakeThrows) {
  std::ofstream(_assets / "scenes" / "Faulty.json")
      << R"({"objects": [{"name": "Table", "components": [{"type": "CoreAwakeThrower"}]}]})";
  EXPECT_THROW(engine.LoadSceneNow("Faulty", LoadSceneMode::Additive), DataError);
  EXPECT_TRUE(SceneManager::IsLoaded("Faulty")) << "the load itself completed; the broken component was logged";
  ASSERT_FALSE(Debug::Captured().empty());
  // The log line ends with the file the object came from.
  EXPECT_EQ(Debug::Captured().back(), "Exception in Awake of CoreAwakeThrower on 'Table': digit table is empty (object from " +
                                          (_assets / "scenes" / "Faulty.json").string() + ")");
  // An error reported again would be thrown out of this call and fail the test.
  engine.Frame(kStep);  // the error is not reported twice
}

TEST_F(SceneTest, LoadingAtOnceIsRefusedInsideAFrame) {
  bool refused = false;
  GameObject::Create("Asker").AddComponent<Recorder>().onUpdate = [&](Recorder& self) {
    self.onUpdate = nullptr;
    // Caught within the callback, so the exception does not travel on into the engine's own frame
    // handling.
    try {
      engine.LoadSceneNow("Alpha", LoadSceneMode::Single);
    } catch (const std::logic_error&) {
      refused = true;
    }
  };
  engine.Frame(kStep);
  EXPECT_TRUE(refused);
  EXPECT_FALSE(SceneManager::IsLoaded("Alpha"));
}

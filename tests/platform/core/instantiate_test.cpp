// Instancing: copies of an object or of a template wake in creation order at the given
// placement, with Start at the next frame; components by type name; immediate destroy.
#include "CoreFixture.h"

#include "platform/core/Fields.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"

#include <fstream>
#include <unistd.h>

using Strings = std::vector<std::string>;

/// A registered recorder, so that copies and templates can carry it.
class CoreCopyProbe : public Recorder {
 public:
  int worth = 2;
  // Names the field for whoever visits the component. The tests below rely on it both for copying
  // a value from an object and for reading "worth" from a template.
  void Fields(FieldVisitor& v) override { v("worth", worth); }
};
// Makes the class known by its name, which AddComponent("CoreCopyProbe") and the "type" entry in
// Coin.json depend on.
REGISTER_COMPONENT(CoreCopyProbe);

TEST_F(CoreTest, CopyOfAnObjectWakesParentThenChildAtThePlacementGiven) {
  GameObject& original = GameObject::Create("Wallet");
  // Differs from the default of 2, so a copy that was merely constructed anew would be noticed.
  original.AddComponent<CoreCopyProbe>().worth = 8;
  GameObject& inner = GameObject::Create("Digit");
  inner.transform.SetParent(&original.transform);
  inner.transform.SetLocalPosition({0, 1, 0});
  inner.AddComponent<CoreCopyProbe>();
  GameObject& holder = GameObject::Create("Holder");
  holder.transform.SetPosition({100, 0, 0});
  // The originals woke when they were built; only the copies' callbacks should be left to compare.
  Journal().clear();

  // The holder stands at x = 100 while the copy is asked for at x = 1: the placement is in world
  // space, and the parent must not shift it.
  GameObject& copy = Instantiate(original, {1, 2, 3}, Math::Euler({0, 90, 0}), &holder.transform);
  // Only the root's name gets "(Clone)"; the child keeps "Digit".
  EXPECT_EQ(Journal(), (Strings{"Wallet(Clone).Awake", "Wallet(Clone).OnEnable", "Digit.Awake", "Digit.OnEnable"}));
  EXPECT_EQ(copy.transform.Parent(), &holder.transform);
  EXPECT_TRUE(Math::ApproximatelyEqual(copy.transform.Position(), {1, 2, 3})) << Math::ToString(copy.transform.Position());
  // Asserted, because the next line needs a child to look at.
  ASSERT_EQ(copy.transform.ChildCount(), 1);
  // The root's y of 2 plus the child's local 1; a turn about the y axis leaves this height alone.
  EXPECT_NEAR(copy.transform.GetChild(0).Position().y, 3.0f, 1e-4f);
  EXPECT_EQ(copy.GetComponent<CoreCopyProbe>()->worth, 8) << "fields are copied";
  EXPECT_NE(copy.GetComponent<CoreCopyProbe>(), original.GetComponent<CoreCopyProbe>());

  Journal().clear();
  engine.Frame(kStep);
  EXPECT_EQ(JournalOf("Wallet(Clone)").at(0), "Wallet(Clone).Start");
}

TEST_F(CoreTest, PrefabNamingADestroyedObjectThrowsAMissingReference) {
  GameObject& original = GameObject::Create("Gone");
  // The prefab holds a handle to the object and does not keep it alive.
  Prefab prefab{{}, Ref<GameObject>(original)};
  Destroy(original);
  engine.Frame(kStep);
  EXPECT_THROW(Instantiate(prefab, Vector3{0, 0, 0}, Quaternion{1, 0, 0, 0}), MissingReferenceError);
  // A prefab with neither template nor object is refused with the same error.
  EXPECT_THROW(Instantiate(Prefab{}, Vector3{0, 0, 0}, Quaternion{1, 0, 0, 0}), MissingReferenceError);
}

TEST_F(CoreTest, InactiveCopyWakesOnlyWhenActivated) {
  GameObject& original = GameObject::Create("Sleeper");
  original.AddComponent<CoreCopyProbe>();
  // The copy takes over the inactive state, so it must stay silent until it is activated itself.
  original.SetActive(false);
  Journal().clear();
  GameObject& copy = Instantiate(original, Vector3{0, 0, 0}, Quaternion{1, 0, 0, 0});
  EXPECT_TRUE(Journal().empty());
  copy.SetActive(true);
  EXPECT_EQ(Journal(), (Strings{"Sleeper(Clone).Awake", "Sleeper(Clone).OnEnable"}));
}

TEST_F(CoreTest, ComponentsAddedByTypeNameWakeAtOnce) {
  GameObject& o = GameObject::Create("Named");
  Component& c = o.AddComponent("CoreCopyProbe");
  // The call by name returns the base type, so the cast checks that the right class was built.
  EXPECT_NE(dynamic_cast<CoreCopyProbe*>(&c), nullptr);
  EXPECT_EQ(c.TypeName(), "CoreCopyProbe");
  EXPECT_EQ(Journal(), (Strings{"Named.Awake", "Named.OnEnable"}));
  EXPECT_THROW(o.AddComponent("NoSuchComponent"), DataError);
}

// The victim is made first, so its Update has already run when the killer removes it from under
// the walk.
TEST_F(CoreTest, ImmediateDestroyFreesNowAndLeavesTheFrameSound) {
  GameObject& victim = GameObject::Create("Victim");
  victim.AddComponent<Recorder>();
  Ref<GameObject> handle(victim);
  GameObject& killer = GameObject::Create("Killer");
  killer.AddComponent<Recorder>().onUpdate = [&](Recorder& self) {
    self.onUpdate = nullptr;
    engine_detail::DestroyImmediate(*handle);  // while the Update list is being walked
  };
  engine.Frame(kStep);
  EXPECT_FALSE(handle);
  EXPECT_EQ(JournalOf("Victim").back(), "Victim.OnDestroy");
  engine.RunFrames(2, kStep);
  // Three frames, three updates: the removal made the walk neither skip the killer nor call it
  // twice.
  EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "Killer.Update"), 3);
}

namespace {
class TemplateTest : public CoreTest {
 protected:
  // The files must be complete before RestartOn starts an engine on the folder. Each stream is a
  // temporary that closes at the end of its statement. RestartOn also records the folder, so that
  // CoreTest::TearDown removes it.
  void SetUp() override {
    CoreTest::SetUp();
    // The process id keeps test processes that run at the same time out of each other's folder.
    const auto assets = std::filesystem::temp_directory_path() / ("tally_core_templates_" + std::to_string(::getpid()));
    std::filesystem::create_directories(assets / "templates");
    std::filesystem::create_directories(assets / "scenes");
    std::ofstream(assets / "project.json") << R"({"layers": ["Default"], "tags": ["Untagged"]})";
    std::ofstream(assets / "templates" / "Coin.json")
        << R"({"object": {"name": "Coin", "components": [{"type": "CoreCopyProbe", "worth": 16}]}})";
    RestartOn(assets);
  }
};
}  // namespace

TEST_F(TemplateTest, TemplateCopiesGoIntoTheActiveSceneAtTheirPlacement) {
  Prefab coin = Prefab::FromTemplate("Coin");
  GameObject& a = Instantiate(coin, {5, 0, 0}, Math::Euler({0, 180, 0}));
  GameObject& b = Instantiate(coin, {6, 0, 0}, Quaternion{1, 0, 0, 0});
  EXPECT_EQ(a.name, "Coin(Clone)");
  EXPECT_EQ(a.GetComponent<CoreCopyProbe>()->worth, 16);
  EXPECT_EQ(&a.GetScene(), &SceneManager::GetActiveScene());
  // Half a turn about the y axis takes forward from +z to -z.
  EXPECT_TRUE(Math::ApproximatelyEqual(a.transform.Forward(), {0, 0, -1}));
  EXPECT_LT(a.CreationIndex(), b.CreationIndex());
  // The first copy wakes completely before Instantiate returns, so the two pairs do not mix.
  EXPECT_EQ(Journal(), (Strings{"Coin(Clone).Awake", "Coin(Clone).OnEnable", "Coin(Clone).Awake", "Coin(Clone).OnEnable"}));
}

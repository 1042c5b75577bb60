// The small render data components: the main camera, material swaps, line points and the
// animator's state clock.
#include "../ui/UiFixture.h"

#include "platform/render/Render.h"
#include "platform/core/Time.h"

#include <functional>
#include <string>
#include <string_view>

namespace {

class RenderComponentsTest : public ::testing::Test {
 protected:
  Engine engine{TestConfig()};
  // Sets the tag before the camera is added, so the component never exists under the wrong tag.
  static Camera& MakeCamera(const char* name, const char* tag = "Untagged") {
    GameObject& go = GameObject::Create(name);
    go.tag = tag;
    return go.AddComponent<Camera>();
  }
};

TEST_F(RenderComponentsTest, MainCameraIsTheTaggedOneElseTheFirstEnabled) {
  EXPECT_EQ(nullptr, Camera::Main());
  Camera& first = MakeCamera("Overview");
  Camera& second = MakeCamera("Side");
  EXPECT_EQ(&first, Camera::Main());
  // With no tagged camera the earliest enabled one wins, so switching off the first hands over to
  // the second.
  first.SetEnabled(false);
  EXPECT_EQ(&second, Camera::Main());
  Camera& tagged = MakeCamera("Game", "MainCamera");
  // The tag beats the order of creation: this camera was made last and still wins.
  EXPECT_EQ(&tagged, Camera::Main());
  // An inactive object counts like a disabled camera, and the tag gives it no claim while it is
  // off.
  tagged.gameObject.SetActive(false);
  EXPECT_EQ(&second, Camera::Main());
  tagged.gameObject.SetActive(true);
  EXPECT_EQ(&tagged, Camera::Main());
  Destroy(tagged.gameObject);
  // The destroyed camera is looked for only after a frame has run, when its removal is complete.
  engine.RunFrames(1);
  EXPECT_EQ(&second, Camera::Main());
}

TEST_F(RenderComponentsTest, SetMaterialReplacesOnlyTheFirst) {
  MeshRenderer& renderer = GameObject::Create("Stage").AddComponent<MeshRenderer>();
  renderer.materials = {"Stage1", "StageEdge"};
  renderer.SetMaterial("Stage3");
  EXPECT_EQ((std::vector<std::string>{"Stage3", "StageEdge"}), renderer.materials);
  // With an empty list there is no first entry to replace, so SetMaterial has to add one.
  renderer.materials.clear();
  renderer.SetMaterial("Water2");
  EXPECT_EQ(std::vector<std::string>{"Water2"}, renderer.materials);
}

TEST_F(RenderComponentsTest, AMeshNameIsNumberedByItsText) {
  MeshFilter& filter = GameObject::Create("Wallet").AddComponent<MeshFilter>();
  EXPECT_EQ(filter.mesh, "box");
  EXPECT_EQ(filter.mesh.Id(), MeshName::IdOf("box"));
  // Kept from the first name, to show further down that the number depends on the text alone and
  // not on the order of assignments.
  const int box = filter.mesh.Id();
  filter.mesh = "wallet";
  EXPECT_EQ(filter.mesh.Id(), MeshName::IdOf("wallet"));
  EXPECT_NE(filter.mesh.Id(), box);
  // The name is assigned as a literal, a std::string and a std::string_view in turn, and each form
  // must renumber it.
  filter.mesh = std::string("box");
  EXPECT_EQ(filter.mesh.Id(), box) << "the same text, the same number";
  MeshName copy = filter.mesh;
  EXPECT_TRUE(copy == filter.mesh);
  filter.mesh = std::string_view("sphere");
  // The copy keeps its own name "box" when the original moves on to "sphere".
  EXPECT_FALSE(copy == filter.mesh);
  EXPECT_EQ(filter.mesh.Id(), MeshName::IdOf("sphere"));
}

TEST_F(RenderComponentsTest, TheFirstMaterialIsLookedUpAgainAfterEveryChange) {
  MeshRenderer& renderer = GameObject::Create("Stage").AddComponent<MeshRenderer>();
  // An empty list counts as "Default". This first lookup also matters for the loop: a result
  // remembered here must not survive the changes that follow.
  EXPECT_EQ(renderer.materials.First(), &Material::Find("Default"));
  // Each step changes the list after its material was looked up.
  struct Step {
    const char* what;
    std::function<void(MaterialList&)> change;
    const char* first;  // null: no such material
  };
  // The steps run in order on the same list and build on one another: "second replaced" needs the
  // two entries of the first step, and expects the "Wallet4" that the step before it put in front.
  const Step steps[] = {
      {"assigned", [](MaterialList& m) { m = {"Stage1", "StageEdge"}; }, "Stage1"},
      {"first replaced", [](MaterialList& m) { m.Set(0, "Wallet4"); }, "Wallet4"},
      {"second replaced", [](MaterialList& m) { m.Set(1, "Stage3"); }, "Wallet4"},
      {"an unknown name", [](MaterialList& m) { m.Set(0, "NoSuchMaterial"); }, nullptr},
      {"emptied", [](MaterialList& m) { m.clear(); }, "Default"},
      {"copied from another", [](MaterialList& m) { m = MaterialList{"Water1"}; }, "Water1"},
  };
  for (const Step& step : steps) {
    step.change(renderer.materials);
    // First() gives null for an unknown name, where Material::Find would throw, so Find is called
    // only for steps that expect a material. Comparing addresses demands the palette's own entry
    // and not an equal copy.
    EXPECT_EQ(renderer.materials.First(), step.first ? &Material::Find(step.first) : nullptr) << step.what;
  }
  renderer.SetMaterial("Key");
  EXPECT_EQ(renderer.materials.First(), &Material::Find("Key"));
}

TEST_F(RenderComponentsTest, ACopysMeshAndMaterialNamesAreNumberedAsTheirText) {
  GameObject& wallet = GameObject::Create("Wallet");
  MeshFilter& filter = wallet.AddComponent<MeshFilter>();
  MeshRenderer& renderer = wallet.AddComponent<MeshRenderer>();
  // Looks the material up before the names change, so the original has already answered once with
  // "Default" and the copy must not inherit that answer.
  EXPECT_EQ(renderer.materials.First(), &Material::Find("Default"));
  // A copy goes through the field visitor: write as text, read back.
  filter.mesh = "wallet";
  renderer.materials = {"Wallet8"};
  GameObject& copy = Instantiate(wallet, Vector3{0, 0, 0}, Quaternion{1, 0, 0, 0});
  EXPECT_EQ(copy.GetComponent<MeshFilter>()->mesh.Id(), MeshName::IdOf("wallet"));
  EXPECT_EQ(copy.GetComponent<MeshRenderer>()->materials.First(), &Material::Find("Wallet8"));
}

TEST_F(RenderComponentsTest, LineSetPositionGrowsTheListAndRefusesNegativeIndices) {
  LineRenderer& line = GameObject::Create("TutorLine").AddComponent<LineRenderer>();
  // Setting index 1 first makes the list two long, so the slot before it is filled in as well;
  // setting index 0 afterwards overwrites that slot and adds nothing.
  line.SetPosition(1, {4, 0, 2});
  ASSERT_EQ(2, line.PositionCount());
  EXPECT_EQ((Vector3{4, 0, 2}), line.positions[1]);
  line.SetPosition(0, {1, 0, 0});
  EXPECT_EQ((Vector3{1, 0, 0}), line.positions[0]);
  EXPECT_EQ(2, line.PositionCount());
  EXPECT_THROW(line.SetPosition(-1, {0, 0, 0}), DataError);
}

TEST_F(RenderComponentsTest, AnimatorPlayRestartsTheStateClockOnScaledTime) {
  Animator& animator = GameObject::Create("Robber").AddComponent<Animator>();
  // The clock runs before any Play(): 30 frames of 1/60 s make 0.5 s.
  engine.RunFrames(30);
  EXPECT_NEAR(0.5f, animator.stateTime, 0.02f);
  animator.Play("Walk");
  EXPECT_EQ("Walk", animator.state);
  EXPECT_FLOAT_EQ(0, animator.stateTime);
  // At time scale 0 the frames still run, but the state clock stands still.
  Time::SetTimeScale(0);
  engine.RunFrames(30);
  EXPECT_FLOAT_EQ(0, animator.stateTime);
  // Six frames at normal speed add 0.1 s to the frozen 0, so the frames spent at scale 0 are not
  // made up for.
  Time::SetTimeScale(1);
  engine.RunFrames(6);
  EXPECT_NEAR(0.1f, animator.stateTime, 0.02f);
}

}  // namespace

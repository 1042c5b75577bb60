// A wallet's digit, its label, and growth by replacement.
#include "snake/SnakeTestBed.h"

#include <gtest/gtest.h>

namespace {

using testbed::Bed;

// OnShoot takes one off the digit and keeps the result between 0 and 99999.
TEST(SnakePartEntity, ShootingLowersTheDigitWithinRange) {
  struct Case {
    int before, after;
  };
  // 0 stays 0 instead of going to -1. 100001 less one is 100000, still above the cap, so it lands
  // on 99999, while 99999 itself drops to 99998.
  const Case cases[] = {{0, 0}, {64, 63}, {1, 0}, {100001, 99999}, {99999, 99998}};
  Bed bed;
  SnakePartEntity& head = bed.Head();
  for (const Case& c : cases) {
    head.ChangeDigit(c.before);
    head.OnShoot();
    EXPECT_EQ(head.PartDigit(), c.after) << "from " << c.before;
  }
  // The label is read once, after the loop, so it shows the result of the last case; reordering
  // the table changes the text expected here.
  auto* label = head.GetDigitCanvasTransform().gameObject.GetComponent<Text>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, "99998");
}

TEST(SnakePartEntity, AGrownHeadStaysTheRootsOnlyHead) {
  Bed bed;
  // A quarter turn makes the root face +x, so a new head that ignored the root's rotation would
  // face +z and fail the forward check.
  bed.root->transform.SetEulerAngles({0, 90, 0});
  // Growth replaces the object, so this reference must be taken beforehand; it tests false once
  // the old head is destroyed.
  Ref<GameObject> oldHead(bed.initialHead->gameObject);
  SnakePartFactory& factory = *bed.root->GetComponent<SnakePartFactory>();
  bed.initialHead->GrowUp(factory.GetPrefabAgregatorByDigit(4), *bed.root->GetComponent<SnakeActionsVisualizer>(),
                          *bed.snake, false);
  bed.Step();
  EXPECT_FALSE(oldHead);
  SnakePartEntity& head = bed.Head();
  EXPECT_EQ(head.PartDigit(), 4);
  EXPECT_TRUE(head.IsHeadPart());
  EXPECT_EQ(head.transform.Parent(), &bed.root->transform);
  EXPECT_NEAR(glm::dot(head.transform.Forward(), Vector3{1, 0, 0}), 1.0f, 1e-4f);
  // Counts over the whole scene, so a second head left outside the chain's list would show.
  int heads = 0;
  for (SnakePartEntity* part : FindObjectsOfType<SnakePartEntity>()) heads += part->IsHeadPart() ? 1 : 0;
  EXPECT_EQ(heads, 1);
  EXPECT_EQ(bed.Digits(), (std::vector<int>{4}));
}

// With isOnStart the new part takes the row's digit, 32, without a burst; otherwise the old 2
// doubles to 4 whatever the row says, with one burst.
TEST(SnakePartEntity, GrowthDoublesWhateverRowItIsGiven) {
  struct Case {
    bool isOnStart;
    int expectedDigit;
    int effects;
  };
  // The row passed in stands for 32; in play the head still only doubles from 2.
  const Case cases[] = {{true, 32, 0}, {false, 4, 1}};
  for (const Case& c : cases) {
    Bed bed;
    SnakePartFactory& factory = *bed.root->GetComponent<SnakePartFactory>();
    bed.initialHead->GrowUp(factory.GetPrefabAgregatorByDigit(32), *bed.root->GetComponent<SnakeActionsVisualizer>(),
                            *bed.snake, c.isOnStart);
    EXPECT_EQ(bed.Head().PartDigit(), c.expectedDigit) << "isOnStart " << c.isOnStart;
    int effects = 0;
    // Filters by name so that other particle systems in the scene are not counted.
    for (ParticleSystem* p : FindObjectsOfType<ParticleSystem>()) effects += p->gameObject.name.find("GrowUpVfx") != std::string::npos;
    EXPECT_EQ(effects, c.effects) << "isOnStart " << c.isOnStart;
  }
}

TEST(SnakePartEntity, TheMouthMatchesTheNewHeadFromItsFirstFrame) {
  Bed bed;
  SnakePartFactory& factory = *bed.root->GetComponent<SnakePartFactory>();
  const auto row = factory.GetPrefabAgregatorByDigit(4);
  bed.initialHead->GrowUp(row, *bed.root->GetComponent<SnakeActionsVisualizer>(), *bed.snake, false);
  bed.Step();
  SnakePartEntity& head = bed.Head();
  const BoxCollider& headBox = *head.gameObject.GetComponent<BoxCollider>();
  const Vector3 expected = headBox.size * head.transform.LocalScale();
  const Vector3 mouth = bed.root->GetComponent<BoxCollider>()->size;
  EXPECT_NEAR(mouth.x, expected.x, 1e-5f);
  EXPECT_NEAR(mouth.z, expected.z, 1e-5f);
  // At a scale of 1, a mouth that ignored the scale would pass the checks above.
  EXPECT_GT(head.transform.LocalScale().x, 1.0f);  // the 4's row scales it up
}

TEST(SnakePartEntity, ALabelTurnsOnlyOnceACameraRigExists) {
  Engine engine{StrictEngineConfig()};
  GameObject& label = GameObject::Create("Digit");
  label.transform.SetEulerAngles({0, 30, 0});
  label.AddComponent<DigitCanvasLookOnCamera>();
  engine.RunFrames(2, testbed::kStep);
  EXPECT_NEAR(label.transform.EulerAngles().y, 30.0f, 1e-3f);
  GameObject& rig = GameObject::Create("Rig");
  // The rig is 10 up as well as 10 back, so a label that also tilted would have a forward z of
  // about 0.71 and fail.
  rig.transform.SetPosition({0, 10, -10});  // straight behind the label
  rig.AddComponent<CameraController>().SetPlayerTransform(Ref<Transform>(label.transform));
  engine.RunFrames(2, testbed::kStep);
  // Forward points away from the camera: +z.
  EXPECT_NEAR(glm::dot(label.transform.Forward(), Vector3{0, 0, 1}), 1.0f, 1e-4f);
}

}  // namespace

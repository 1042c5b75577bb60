// The finish: what sets it off, the snake parked and its digit stored, the camera's glide
// and the robbers 0.9 s after the arrival.
#include "FinishBed.h"

#include <gtest/gtest.h>

namespace {

using namespace finishbed;

TEST(Finish, OnlyTheSnakesRootSetsItOff) {
  FinishBed bed(Level(1, 8));
  // A coin, a robber and a plain body, each dropped into the trigger in turn.
  std::vector<GameObject*> strangers = {
      &Instantiate(Prefab::FromTemplate("Projectile"), kFinishAt, Quaternion{1, 0, 0, 0}),
      &Instantiate(Prefab::FromTemplate("Robber"), kFinishAt, Quaternion{1, 0, 0, 0}),
  };
  GameObject& crate = GameObject::Create("Crate");
  crate.AddComponent<BoxCollider>();
  crate.AddComponent<Rigidbody>().useGravity = false;
  crate.transform.SetPosition(kFinishAt + Vector3{0, 5, 0});
  bed.Step();
  crate.transform.SetPosition(kFinishAt);
  strangers.push_back(&crate);
  bed.Seconds(1.2f);
  EXPECT_TRUE(bed.finish->Ineractable());
  EXPECT_EQ(bed.Robbers().size(), 1u) << "only the robber dropped in";
  EXPECT_TRUE(bed.joystick->gameObject.ActiveSelf());
  EXPECT_NE(bed.root->GetComponent<SnakeMoneyEater>(), nullptr);
  EXPECT_FALSE(bed.shooter->Interactable());
}

TEST(Finish, ParksTheHeadFacingTheSpawnerAndStoresItsDigitAtArrival) {
  FinishBed bed(Level(1, 16));
  bed.FeedHead(2);  // a tail part, hidden at the finish
  bed.Seconds(0.6f);
  ASSERT_EQ(bed.Digits(), (std::vector<int>{2, 16}));
  bed.tutorHand->SetActive(false);
  bed.root->transform.SetLocalScale({1.3f, 1.3f, 1.3f});
  bed.DriveIntoFinish();
  bed.Step();
  EXPECT_FALSE(bed.joystick->gameObject.ActiveSelf());
  EXPECT_TRUE(bed.tutorHand->ActiveSelf());
  EXPECT_EQ(Prefs::GetInt("LastLevelDigit", -1), 16);
  EXPECT_EQ(bed.root->transform.LocalScale(), (Vector3{1, 1, 1}));
  EXPECT_LT(glm::distance(bed.root->transform.Position(), bed.parking->Position()), 1e-5f);
  const Vector3 toSpawner = glm::normalize(bed.spawner->transform.Position() - bed.parking->Position());
  EXPECT_GT(glm::dot(bed.root->transform.Forward(), toSpawner), 0.9999f);
  bed.Step();  // the removals take effect at the end of the arrival's frame
  for (const char* gone : {"SnakeMoneyEater", "HeadSnakeMovement"})
    for (const auto& c : bed.root->Components()) EXPECT_NE(c->TypeName(), gone);
  EXPECT_FALSE(bed.snake->SnakeParts().front()->gameObject.ActiveSelf()) << "the tail is hidden";
  EXPECT_TRUE(bed.Head().gameObject.ActiveSelf());

  // Shots lower the head, not the stored digit.
  bed.Seconds(1.0f);
  for (int shot = 0; shot < 3; ++shot) {
    bed.Tap();
    bed.Seconds(0.2f);
  }
  EXPECT_EQ(bed.Head().PartDigit(), 13);
  EXPECT_EQ(Prefs::GetInt("LastLevelDigit", -1), 16);
}

TEST(Finish, RobbersComeOutAndTheGunIsArmed0point9SecondsAfterArrival) {
  FinishBed bed(Level(1, 8));
  bed.DriveIntoFinish();
  bed.Step();  // arrival
  bed.Step(44);
  EXPECT_TRUE(bed.Robbers().empty()) << "0.88 s";
  EXPECT_FALSE(bed.shooter->Interactable());
  EXPECT_TRUE(bed.finish->Ineractable());
  bed.Step(2);
  ASSERT_EQ(bed.Robbers().size(), 1u) << "0.92 s";
  EXPECT_TRUE(bed.shooter->Interactable());
  EXPECT_FALSE(bed.finish->Ineractable());
  ASSERT_EQ(bed.shooter->Targets().size(), 1u);
  EXPECT_EQ(bed.shooter->Targets()[0].Get(), &bed.Robbers()[0]->gameObject);

  // Spent: the snake passing through again sets off nothing.
  bed.root->transform.SetPosition(kFinishAt + Vector3{0, 0, -8});
  bed.Step();
  bed.DriveIntoFinish();
  bed.Seconds(1.2f);
  EXPECT_EQ(bed.Robbers().size(), 1u);
}

TEST(Finish, TheCameraLeavesTheSnakeAndGlidesToTheViewPointIn0point75Seconds) {
  FinishBed bed(Level(1, 8));
  Transform& camera = bed.rig->transform;
  bed.DriveIntoFinish();
  bed.Step();  // arrival: detached at once
  EXPECT_EQ(camera.Parent(), nullptr);
  EXPECT_FALSE(bed.rig->NeedToFallowPlayer());
  const float start = glm::distance(camera.Position(), bed.view->Position());
  ASSERT_GT(start, 5);
  bed.Step(1);   // the frame's wait; the glide starts at its end
  bed.Step(34);  // 0.70 s of the glide
  // Out-quad: (1 - 0.70 / 0.75)^2 = 0.0044 of the way is left (a 0.7 s glide would be
  // done, a 0.8 s one 0.0156 short).
  const float late = glm::distance(camera.Position(), bed.view->Position());
  EXPECT_NEAR(late / start, 0.0044f, 0.0006f);
  bed.Step(3);  // 0.76 s
  EXPECT_LT(glm::distance(camera.Position(), bed.view->Position()), 1e-4f);
  EXPECT_GT(glm::dot(camera.Rotation() * Vector3{0, 0, 1}, bed.view->Forward()), 0.99999f);
}

}  // namespace

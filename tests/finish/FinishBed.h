// The snake bed with a finish at its far end: the FinishArea template placed 40 along +Z,
// the snake's gun on its root, and the confetti the win needs. Robbers, coins and effects
// come from the game's own templates.
#pragma once

#include "finish/AnimatorController.h"
#include "finish/Finish.h"
#include "finish/Projectile.h"
#include "finish/Robber.h"
#include "finish/RobberSpawner.h"
#include "finish/ShootSystemOnFinish.h"
#include "snake/SnakeTestBed.h"
#include "ui/UIeffects.h"

#include <vector>

namespace finishbed {

using testbed::Bed;
using testbed::Set;
using testbed::SetRef;

inline constexpr Vector3 kFinishAt{0, 0, 40};

inline Bed::Options Level(int level, int head) {
  Bed::Options o;
  o.level = level;
  o.carriedDigit = head;
  return o;
}

struct FinishBed : Bed {
  GameObject* area = nullptr;
  Finish* finish = nullptr;
  RobberSpawner* spawner = nullptr;
  ShootSystemOnFinish* shooter = nullptr;
  Transform* parking = nullptr;
  Transform* view = nullptr;

  explicit FinishBed(Options o) : Bed(o) {
    auto& effects = GameObject::Create("UIeffects").AddComponent<UIeffects>();
    SetRef(*monitor, "_uiEffects", effects);
    shooter = &root->AddComponent<ShootSystemOnFinish>();
    Set(*shooter, "_projectile", Prefab::FromTemplate("Projectile"));
    area = &Instantiate(Prefab::FromTemplate("FinishArea"), kFinishAt, Quaternion{1, 0, 0, 0});
    finish = area->GetComponentInChildren<Finish>();
    spawner = area->GetComponentInChildren<RobberSpawner>();
    parking = area->transform.Find("SnakeHelper");
    view = area->transform.Find("ShootoutView");
    Step();
  }

  /// Puts the snake's root into the finish trigger; the contact comes at the next step.
  void DriveIntoFinish() { root->transform.SetPosition(kFinishAt + Vector3{0, 0, -1.2f}); }
  /// Arrival, then the 0.9 s until the robbers are out and the gun is armed.
  void ArriveAndArm() {
    DriveIntoFinish();
    Step();
    Seconds(0.92f);
  }

  std::vector<Robber*> Robbers() const { return FindObjectsOfType<Robber>(true); }
  std::vector<Projectile*> Coins() const { return FindObjectsOfType<Projectile>(true); }
  void Tap() { Touch(); }
};

}  // namespace finishbed

#include "finish/RobberSpawner.h"

#include "finish/Robber.h"
#include "finish/ShootSystemOnFinish.h"
#include "persistence/PrefsWrapper.h"
#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/services/Services.h"

#include <algorithm>

namespace {
constexpr float kRobberSpacing = 1.0f;  // world units along X
constexpr float kShortestRun = 8, kLongestRun = 15;  // seconds
constexpr float kSpawnVfxLife = 2;
}  // namespace

void RobberSpawner::Fields(FieldVisitor& v) {
  v("_robber", _robber);
  v("_robberRunToPoint", _robberRunToPoint);
  v("_spawnVfx", _spawnVfx);
  v("hpPerLevel", hpPerLevel);
  v("lastRampLevel", lastRampLevel);
}

float RobberSpawner::HpForLevel(float templateHp, int level) const {
  if (level > lastRampLevel) return templateHp;
  return templateHp + hpPerLevel * static_cast<float>(std::max(level - 1, 0));
}

int RobberSpawner::RobberCountForLevel(int level) {
  if (level == 1) return 1;
  if (level == 2) return 2;
  return Random::Range(2, 5);
}

void RobberSpawner::SpawnRobbers(ShootSystemOnFinish& shootSys) {
  const int count = RobberCountForLevel(PrefsWrapper::Level());
  const Quaternion noRotation{1, 0, 0, 0};
  for (int i = 0; i < count; ++i) {
    const Vector3 position = transform.Position() + Vector3{static_cast<float>(i) * kRobberSpacing, 0, 0};
    GameObject& copy = Instantiate(_robber, position, noRotation);
    auto* robber = copy.GetComponent<Robber>();
    if (!robber) throw MissingReferenceError(Describe() + ": '_robber' must be a template with a Robber component");
    robber->SetHp(HpForLevel(robber->MaxHp(), PrefsWrapper::Level()));
    robber->RunToTarget(_robberRunToPoint->Position(), Random::Range(kShortestRun, kLongestRun));
    robber->SetShootingSystem(Ref<ShootSystemOnFinish>(&shootSys));
    copy.transform.SetParent(transform.Parent(), true);
    shootSys.AddTarget(copy);
    GameObject& vfx = Instantiate(_spawnVfx, position, noRotation);
    Destroy(vfx, kSpawnVfxLife);
  }
}

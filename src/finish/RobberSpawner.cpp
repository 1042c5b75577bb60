/*
 * Sets up the shoot-out's opponents from the stored level. The level decides the head count and
 * the extra hit points; each copy is then toughened, sent running, linked to the shooting system
 * and entered in its target list. The link and the entry belong together, since a dying robber
 * uses the link to take itself off that list.
 */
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
  v("fewestRobbers", fewestRobbers);
  v("mostRobbers", mostRobbers);
}

// With a template of 10, hpPerLevel 2 and lastRampLevel 5, level 4 gives 10 + 2 * 3 = 16 and level
// 6 is back at 10. The default lastRampLevel of 0 leaves levels from 1 up at the template's value.
float RobberSpawner::HpForLevel(float templateHp, int level) const {
  if (level > lastRampLevel) return templateHp;
  return templateHp + hpPerLevel * static_cast<float>(std::max(level - 1, 0));
}

int RobberSpawner::RobberCountForLevel(int level) { return RobberCountForLevel(level, 2, 4); }

int RobberSpawner::RobberCountForLevel(int level, int fewest, int most) {
  if (level == 1) return 1;
  if (level == 2) return 2;
  // Drawn even when the range is one count, so that the run times drawn after it come out
  // of the generator as they would with any range.
  const int drawn = Random::Range(fewest, std::max(fewest, most) + 1);
  // The clamp overrides a level's own range: fewest 6 and most 5 draw 6, which comes out as 4.
  return std::clamp(drawn, 1, kMostRobbers);
}

void RobberSpawner::SpawnRobbers(ShootSystemOnFinish& shootSys) {
  const int count = RobberCountForLevel(PrefsWrapper::Level(), fewestRobbers, mostRobbers);
  const Quaternion noRotation{1, 0, 0, 0};
  for (int i = 0; i < count; ++i) {
    const Vector3 position = transform.Position() + Vector3{static_cast<float>(i) * kRobberSpacing, 0, 0};
    GameObject& copy = Instantiate(_robber, position, noRotation);
    auto* robber = copy.GetComponent<Robber>();
    if (!robber) throw MissingReferenceError(Describe() + ": '_robber' must be a template with a Robber component");
    // MaxHp still holds the template's value here, because Awake copied it from _hp; SetHp then
    // overwrites both.
    robber->SetHp(HpForLevel(robber->MaxHp(), PrefsWrapper::Level()));
    robber->RunToTarget(_robberRunToPoint->Position(), Random::Range(kShortestRun, kLongestRun));
    robber->SetShootingSystem(Ref<ShootSystemOnFinish>(&shootSys));
    copy.transform.SetParent(transform.Parent(), true);
    shootSys.AddTarget(copy);
    GameObject& vfx = Instantiate(_spawnVfx, position, noRotation);
    Destroy(vfx, kSpawnVfxLife);
  }
}

// Food placement. Every attempt uses up its spawn point, also one rejected near the snake,
// so a level maker authors spare points; running out is reported, never fatal.
#include "level/FoodSpawner.h"

#include "persistence/PrefsWrapper.h"
#include "platform/core/GameObject.h"
#include "platform/motion/Physics.h"
#include "platform/core/Fields.h"
#include "platform/services/Services.h"
#include "snake/Snake.h"
#include "snake/SnakePartEntity.h"
#include "snake/SnakePartFactory.h"
#include "snake/SnakePartMovemet.h"
#include "level/Gate.h"
#include "level/GateKey.h"
#include "level/StageBounds.h"
#include "util/PathGrid.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {
constexpr float kSnakeClearance = 3.0f;  // world units kept free around the snake
constexpr int kMaxExponent = 30;         // 2^30 is the largest digit an int holds

int DigitOf(int exponent) { return 1 << std::clamp(exponent, 0, kMaxExponent); }

constexpr float kWayCell = 0.25f;    // world units a cell of the search for the way to the key
constexpr float kWayMargin = 0.25f;  // beyond touching, kept free on either side of the head (more than the autopilot keeps)

PathGrid::Box FlatBox(const BoxCollider& box) {
  const Matrix4 m = box.transform.LocalToWorldMatrix();
  const Vector3 centre = Vector3(m * Vector4(Vector3(box.center), 1));
  const Vector3 x = Vector3(m[0]) * (0.5f * box.size.x), z = Vector3(m[2]) * (0.5f * box.size.z);
  return {{centre.x, centre.z}, {x.x, x.z}, {z.x, z.z}};
}
}  // namespace

void FoodSpawner::Fields(FieldVisitor& v) {
  v.Required("_spawnPosesHelper", _spawnPosesHelper);
  v("_basicFood", _basicFood);
  v("_basicFoodCount", _basicFoodCount);
  v("_specialFoodEatingCount", _specialFoodEatingCount);
  v("_specialFoodFailCount", _specialFoodFailCount);
  v("_factory", _factory);
  v("_spawnedBaseFood", _spawnedBaseFood);
  v("_spawnPoses", _spawnPoses);
  if (v.IsLoading())
    for (auto [name, count] : {std::pair{"_basicFoodCount", _basicFoodCount},
                               std::pair{"_specialFoodEatingCount", _specialFoodEatingCount},
                               std::pair{"_specialFoodFailCount", _specialFoodFailCount}})
      if (count < 0) v.Refuse(name, "is " + std::to_string(count) + "; a food count must not be negative");
}

void FoodSpawner::Awake() {
  _factory = Ref<SnakePartFactory>(GetComponent<SnakePartFactory>());
  // Positions already in the list are dropped, so the children alone decide where food may lie.
  // This must be finished before spawning starts.
  _spawnPoses.clear();
  for (Transform* point : _spawnPosesHelper->Children()) _spawnPoses.push_back(point->Position());
  PrepareAndSpawnFood();
}

// Throws when the list is empty; the spawning code goes through TakeSpawnPoint, which tests for
// that first.
Vector3 FoodSpawner::GetRandomSpawnPos() {
  if (_spawnPoses.empty())
    throw DataError(Describe() + ": no spawn point left under '" + _spawnPosesHelper->gameObject.name + "'");
  const int index = Random::Range(0, static_cast<int>(_spawnPoses.size()));
  const Vector3 position = _spawnPoses[static_cast<std::size_t>(index)];
  // Erases by value: if two points share a position the first one goes, which leaves the same list
  // contents either way.
  _spawnPoses.erase(std::find(_spawnPoses.begin(), _spawnPoses.end(), position));
  return position;
}

// On false, `position` is left unchanged and the miss is counted for the report.
bool FoodSpawner::TakeSpawnPoint(Vector3& position) {
  if (_spawnPoses.empty()) {
    ++_missedForLackOfPoints;
    return false;
  }
  position = GetRandomSpawnPos();
  return true;
}

Vector3 FoodSpawner::SnakePosition() const {
  Snake* snake = FindObjectOfType<Snake>();
  if (!snake) throw MissingReferenceError(Describe() + ": the level has no snake (an object with Snake) to keep food away from");
  return snake->transform.Position();
}

void FoodSpawner::PrepareAndSpawnFood() {
  _missedForLackOfPoints = 0;
  _deadly.clear();
  const Vector3 snake = SnakePosition();
  while (_spawnedBaseFood < _basicFoodCount) {
    Vector3 point;
    if (!TakeSpawnPoint(point)) {
      _missedForLackOfPoints += _basicFoodCount - _spawnedBaseFood - 1;
      break;
    }
    GameObject& copy = Instantiate(_basicFood, point, Quaternion{1, 0, 0, 0}, &transform);
    if (glm::distance(copy.transform.Position(), snake) <= kSnakeClearance)
      Destroy(copy);
    else
      ++_spawnedBaseFood;
  }

  // Exponent of the carried digit: log2 in double, narrowed to float, truncated.
  const int carried = PrefsWrapper::CarriedDigit();
  const int n = carried >= 1 ? static_cast<int>(static_cast<float>(std::log2(static_cast<double>(carried)))) : 1;
  if (n >= 4)
    for (int i = 0; i < _specialFoodEatingCount; ++i) SpawnAndPrepareSpecialFood(DigitOf(Random::Range(n - 2, n)));
  for (int i = 0; i < _specialFoodFailCount; ++i) SpawnAndPrepareSpecialFood(DigitOf(Random::Range(n + 1, n + 4)));

  if (_missedForLackOfPoints > 0)
    Debug::Log(Describe() + ": ran out of spawn points; " + std::to_string(_missedForLackOfPoints) +
               " wallets were not placed. Add children to '" + _spawnPosesHelper->gameObject.name + "'.");
}

void FoodSpawner::SpawnAndPrepareSpecialFood(int digit) {
  // A deadly wallet that would wall the key off from a head of the carried digit goes to
  // another point: a player who cannot reach the key can only wait out the level.
  const int carried = PrefsWrapper::CarriedDigit();
  Vector3 point;
  while (TakeSpawnPoint(point)) {
    const auto row = _factory->GetPrefabAgregatorByDigit(digit);
    const Quaternion turn = Math::Euler(Vector3{0, static_cast<float>(Random::Range(0, 360)), 0});
    GameObject& copy = Instantiate(row.prefab, point, turn, &transform);
    if (glm::distance(copy.transform.Position(), SnakePosition()) <= kSnakeClearance) {
      Destroy(copy);
      return;
    }
    copy.SetLayer("SnakeFood");
    auto* box = copy.GetComponent<BoxCollider>();
    auto* entity = copy.GetComponent<SnakePartEntity>();
    if (!box || !entity)
      throw DataError("wallet template for digit " + std::to_string(digit) +
                      " needs a BoxCollider and a SnakePartEntity to lie as food (" + copy.Describe() + ")");
    box->isTrigger = true;
    const Vector3 templateScale = copy.transform.LocalScale();
    copy.transform.SetLocalScale(templateScale * row.scaleFactor);
    entity->ChangeDigit(digit);
    if (auto* follower = copy.GetComponent<SnakePartMovemet>()) Destroy(*follower);
    if (digit <= carried) return;
    // The head of the carried digit is this wallet's model at that digit's scale (every
    // wallet template shares one box).
    const float headWidth =
        box->size.x * std::abs(templateScale.x) * _factory->GetPrefabAgregatorByDigit(carried).scaleFactor;
    if (LeavesAWayToTheKey(*box, headWidth)) {
      _deadly.push_back(Ref<BoxCollider>(box));
      return;
    }
    Destroy(copy);
  }
}

bool FoodSpawner::LeavesAWayToTheKey(const BoxCollider& wallet, float headWidth) {
  Snake* snake = FindObjectOfType<Snake>();
  const StageBounds* bounds = snake ? snake->gameObject.GetComponent<StageBounds>() : nullptr;
  const GateKey* key = FindObjectOfType<GateKey>(true);
  if (!bounds || !key) return true;
  PathGrid grid;
  grid.Reset(bounds->Min(), bounds->Max() + Vector2{kWayCell, kWayCell} * 0.5f, kWayCell);
  const float clearance = 0.5f * headWidth + kWayMargin;
  grid.Close(FlatBox(wallet), clearance);
  for (const Ref<BoxCollider>& placed : _deadly)
    if (placed) grid.Close(FlatBox(*placed), clearance);
  const Vector3 from = snake->transform.Position();
  grid.SearchFrom({from.x, from.z});
  // Touching the key is enough: the head's centre must come within its own reach of it.
  const Vector3 to = key->transform.Position();
  const float reach = 0.5f * headWidth + 0.5f;
  return grid.WayTo({to.x, std::min(to.z, bounds->Max().y)}, reach) != PathGrid::kUnreachable;
}

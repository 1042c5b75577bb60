// Chain logic. The three routines are kept apart by plain flags rather than a queue: food
// that arrives while the chain is busy is simply swallowed, which keeps the chain from ever
// being changed by two routines at once.
#include "snake/Snake.h"

#include "persistence/PrefsWrapper.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Registry.h"
#include "snake/SnakeActionsVisualizer.h"
#include "snake/SnakeMoneyEater.h"
#include "snake/SnakePartEntity.h"
#include "snake/SnakePartFactory.h"
#include "snake/SnakePartMovemet.h"
#include "util/Utils.h"
#include "util/GameEvents.h"

#include <algorithm>
#include <string>

void Snake::Fields(FieldVisitor& v) {
  v("_camera", _camera);
  v("_snakeParts", _snakeParts);
  v("_factory", _factory);
  v("_visualizator", _visualizator);
  v("_isEating", _isEating);
  v("_isCombining", _isCombining);
  v("_isAppending", _isAppending);
  v("_testDigit", _testDigit);
}

void Snake::Awake() {
  _factory = Ref<SnakePartFactory>(GetComponent<SnakePartFactory>());
  _visualizator = Ref<SnakeActionsVisualizer>(GetComponent<SnakeActionsVisualizer>());
  _snakeParts.clear();
  for (Transform* child : transform.Children()) {
    if (auto* head = child->gameObject.GetComponentInChildren<SnakePartEntity>(true)) {
      _snakeParts.emplace_back(head);
      break;
    }
  }
  if (_snakeParts.empty())
    throw DataError(Describe() + ": the snake needs its head wallet (a SnakePartEntity) as a child");
}

void Snake::Start() { GrowUpOnStart(); }

void Snake::Update() {
  if (Input::GetKeyDown(Key::Q)) TestGrowUpMainPart();
}

void Snake::SortParts() {
  // Asked every frame of a chain that is nearly always in order already: a stable insertion
  // sort passes over a sorted chain once and needs no buffer (std::stable_sort takes one
  // from the heap at every call).
  for (std::size_t i = 1; i < _snakeParts.size(); ++i) {
    const int digit = _snakeParts[i]->PartDigit();
    std::size_t j = i;
    while (j > 0 && digit < _snakeParts[j - 1]->PartDigit()) --j;
    if (j == i) continue;
    std::rotate(_snakeParts.begin() + static_cast<std::ptrdiff_t>(j), _snakeParts.begin() + static_cast<std::ptrdiff_t>(i),
                _snakeParts.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  }
}

SnakePartEntity& Snake::GetMainPart() {
  SortParts();
  if (_snakeParts.empty()) throw MissingReferenceError(Describe() + ": the chain has no parts");
  return *_snakeParts.back();
}

void Snake::ReorganizeMovementOfParts() {
  if (_snakeParts.size() == 1) return;
  SortParts();
  for (std::size_t i = 0; i + 1 < _snakeParts.size(); ++i)
    _snakeParts[i]->SetSnakeMovementFrowardPart(Ref<Transform>(_snakeParts[i + 1]->transform));
}

void Snake::AddPartToListRemoveOld(SnakePartEntity& newPart, SnakePartEntity& oldPart) {
  auto it = std::find(_snakeParts.begin(), _snakeParts.end(), &oldPart);
  if (it == _snakeParts.end())
    throw MissingReferenceError(Describe() + ": '" + oldPart.gameObject.name + "' is not a part of this chain");
  *it = Ref<SnakePartEntity>(newPart);
  ReorganizeMovementOfParts();
}

void Snake::GrowUpPart(SnakePartEntity& partToGrowUp, SnakePartEntity& partGrowUpWith) {
  GrowUpPartByDigit(partToGrowUp, partGrowUpWith.PartDigit());
}

void Snake::GrowUpPartByDigit(SnakePartEntity& partToGrowUp, int partnerDigit) {
  // Summed wide: two wallets of the largest digit would overflow (GrowUp then refuses).
  const long long sum = static_cast<long long>(partToGrowUp.PartDigit()) + partnerDigit;
  auto row = _factory->GetPrefabAgregatorByDigit(
      static_cast<int>(std::min<long long>(sum, SnakePartEntity::kMaxDigit)));
  partToGrowUp.GrowUp(row, *_visualizator, *this, false);
  if (!_isCombining) StartRoutine(CombinePartsInsideSnakeIfItPossible());
}

// A death hides every part while a routine may still be waiting; growing a hidden part
// would spawn a visible wallet over the death effect, so the routine gives up instead.
// The road entry hides only the tail: a merge or eat under way then still completes
// (hidden parts grow hidden), so the head reaches the finish with every digit it earned.
bool Snake::StillInPlay(const Ref<SnakePartEntity>& part) const {
  if (!part || part->gameObject.IsDestroyMarked()) return false;
  if (part->gameObject.ActiveInHierarchy()) return true;
  if (!_isTailHidden) return false;
  for (const Ref<SnakePartEntity>& p : _snakeParts)
    if (p && p->IsHeadPart() && p->gameObject.ActiveInHierarchy()) return true;
  return false;
}

Routine Snake::OnPartEated(Ref<SnakePartEntity> food) {
  if (_isEating || _isCombining || _isAppending) co_return;
  Ref<Snake> self(this);
  _isEating = true;
  SortParts();
  const int foodDigit = food->PartDigit();  // the food object goes right after this step
  int idx = -1;
  for (int i = static_cast<int>(_snakeParts.size()) - 1; i >= 0; --i)
    if (_snakeParts[i]->PartDigit() == foodDigit) {
      idx = i;
      break;
    }
  if (idx < 0) {
    _isEating = false;
    StartRoutine(AppendPart(foodDigit));
    co_return;
  }
  Ref<SnakePartEntity> grower = _snakeParts[idx];
  for (int i = static_cast<int>(_snakeParts.size()) - 1; i >= idx; --i) {
    _visualizator->PunchScale(_snakeParts[i]->transform);
    co_await WaitForSeconds{0.1f};
    if (!self) co_return;
  }
  // The part at idx is read again: the debug key may have replaced it during the wave
  // (the replacement takes its place in the list). Only the kept digit of the food takes
  // part: the food object is gone by now.
  if (idx < static_cast<int>(_snakeParts.size())) grower = _snakeParts[idx];
  if (StillInPlay(grower)) GrowUpPartByDigit(*grower, foodDigit);
  _isEating = false;
}

Routine Snake::AppendPart(int foodDigit) {
  if (_isEating || _isCombining || _isAppending) co_return;
  Ref<Snake> self(this);
  _isAppending = true;
  auto row = _factory->GetPrefabAgregatorByDigit(foodDigit);
  SortParts();
  // Without a part of at least the food's digit (only debug food gets here) the wave
  // covers the whole chain and nothing is appended.
  int idx = 0;
  Ref<SnakePartEntity> forward;
  for (int i = 0; i < static_cast<int>(_snakeParts.size()); ++i)
    if (_snakeParts[i]->PartDigit() >= row.digit) {
      idx = i;
      forward = _snakeParts[i];
      break;
    }
  for (int i = static_cast<int>(_snakeParts.size()) - 1; i >= idx; --i) {
    _visualizator->PunchScale(_snakeParts[i]->transform);
    co_await WaitForSeconds{0.1f};
    if (!self) co_return;
  }
  if (StillInPlay(forward)) {
    // The template's own scale: appended parts get no scale factor.
    GameObject& copy = Instantiate(row.prefab, forward->transform.Position(), Quaternion{1, 0, 0, 0});
    auto* part = copy.GetComponent<SnakePartEntity>();
    if (!part)
      throw DataError("wallet template for digit " + std::to_string(row.digit) + " has no SnakePartEntity (" +
                      copy.Describe() + ")");
    part->InitSnakePart(*this, row.digit, Ref<Transform>(forward->transform));
    if (_isTailHidden) copy.SetActive(false);  // a new tail part joins the hidden tail
    _snakeParts.emplace_back(part);
    _visualizator->ApplyVfxOnAppendPart(*part);
    ReorganizeMovementOfParts();
    if (!_isCombining) StartRoutine(CombinePartsInsideSnakeIfItPossible());
  }
  _isAppending = false;
}

Routine Snake::CombinePartsInsideSnakeIfItPossible() {
  if (_isCombining) co_return;
  Ref<Snake> self(this);
  _isCombining = true;
  co_await WaitForSeconds{0.1f};
  if (!self) co_return;
  SortParts();
  int pair = -1;
  for (std::size_t i = 0; i + 1 < _snakeParts.size(); ++i)
    if (_snakeParts[i]->PartDigit() == _snakeParts[i + 1]->PartDigit()) {
      pair = static_cast<int>(i);
      break;
    }
  if (pair < 0 || !StillInPlay(_snakeParts[pair + 1])) {
    _isCombining = false;
    co_return;
  }
  Ref<SnakePartEntity> moving = _snakeParts[pair];
  Ref<SnakePartEntity> partner = _snakeParts[pair + 1];
  if (Ref<SnakePartMovemet> follower = moving->Movement()) follower->SetEnabled(false);
  Utils::MoveToDynamic(moving->transform, partner->transform, 0.2f);
  co_await WaitForSeconds{0.2f};
  if (!self) co_return;
  // A death while the part was moving, or the debug key replacing the head: no merge.
  // The moving part follows again (its new forward part was linked by the replacement);
  // left switched off it would stay frozen where the slide ended.
  if (!StillInPlay(moving) || !StillInPlay(partner)) {
    if (StillInPlay(moving))
      if (Ref<SnakePartMovemet> follower = moving->Movement()) follower->SetEnabled(true);
    _isCombining = false;
    co_return;
  }
  GrowUpPart(*partner, *moving);
  GameEvent<game_events::Merged>::Raise();
  Destroy(moving->gameObject);
  _snakeParts.erase(std::find(_snakeParts.begin(), _snakeParts.end(), moving));
  ReorganizeMovementOfParts();
  _isCombining = false;
  StartRoutine(CombinePartsInsideSnakeIfItPossible());
}

void Snake::GrowUpOnStart() {
  const int digit = PrefsWrapper::CarriedDigit();
  if (digit == 2) return;
  auto row = _factory->GetPrefabAgregatorByDigit(digit);
  GetMainPart().GrowUp(row, *_visualizator, *this, true);
}

void Snake::TestGrowUpMainPart() {
  if (_testDigit <= SnakePartEntity::kMaxDigit / 2) _testDigit *= 2;
  auto row = _factory->GetPrefabAgregatorByDigit(_testDigit);
  GetMainPart().GrowUp(row, *_visualizator, *this, false);
}

void Snake::ChangeNotMainPartsMovemingPattern() {
  for (const Ref<SnakePartEntity>& part : _snakeParts)
    if (!part->IsHeadPart())
      if (Ref<SnakePartMovemet> follower = part->Movement()) follower->ChangeFollowingToRoad();
}

void Snake::DestroyTail() {
  _isTailHidden = true;
  for (const Ref<SnakePartEntity>& part : _snakeParts)
    if (!part->IsHeadPart()) part->gameObject.SetActive(false);
}

void Snake::PrepareSnakeToFinishStage() {
  // Looked up by registered name: the road and finish classes are optional per build.
  for (const char* typeName : {"SnakeMoneyEater", "HeadSnakeMovement", "OnRoadMovement", "SplineFollower"})
    if (Component* component = gameObject.GetComponent(typeName)) Destroy(*component);
}

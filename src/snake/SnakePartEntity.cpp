// Wallet behaviour. Growth never edits a wallet in place: a bigger model is spawned and the
// old object goes, so every wallet always looks like its digit's template.
#include "snake/SnakePartEntity.h"

#include "level/LevelLoop.h"
#include "movement/CameraController.h"
#include "platform/base/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/motion/Physics.h"
#include "platform/render/Render.h"
#include "platform/ui/UI.h"
#include "snake/DigitCanvasLookOnCamera.h"
#include "snake/OulineRechecker.h"
#include "snake/Snake.h"
#include "snake/SnakeActionsVisualizer.h"
#include "snake/SnakeMoneyEater.h"
#include "snake/SnakePartMovemet.h"

#include <algorithm>
#include <string>

void SnakePartEntity::Fields(FieldVisitor& v) {
  v("_partDigit", _partDigit);
  v("_textDigit", _textDigit);
  v("_digitCanvasLook", _digitCanvasLook);
  v("_isHeadPart", _isHeadPart);
  v("_snake", _snake);
  v("_movement", _movement);
}

void SnakePartEntity::Awake() {
  if (_isHeadPart) {
    if (Transform* parent = transform.Parent()) _snake = Ref<Snake>(parent->gameObject.GetComponent<Snake>());
  }
  if (_textDigit) _textDigit->text = std::to_string(_partDigit);
  if (_snake && _digitCanvasLook) _digitCanvasLook->SetCameraTransform(_snake->GetCameraTransform());
  _movement = Ref<SnakePartMovemet>(GetComponent<SnakePartMovemet>());
}

void SnakePartEntity::Start() {
  // A head made by GrowUp is marked before its first frame, so this also catches it.
  if (!_isHeadPart || !_snake) return;
  auto* eater = _snake->GetComponent<SnakeMoneyEater>();
  auto* filter = GetComponent<MeshFilter>();
  auto* box = GetComponent<BoxCollider>();
  if (!eater) throw MissingReferenceError(Describe() + ": the snake '" + _snake->gameObject.name +
                                          "' has no SnakeMoneyEater to size its trigger");
  if (!filter || !box) throw DataError(Describe() + ": a head wallet needs a MeshFilter and a BoxCollider");
  eater->RecalculateFilterAndCollider(*filter, *box);
}

void SnakePartEntity::GrowUp(SnakePartFactory::PrefabNumberAgregator agregator, SnakeActionsVisualizer& visual,
                             Snake& snake, bool isOnStart) {
  // Its double would leave the digit's range and show as a negative number: the wallet
  // stays the largest one there is.
  if (!isOnStart && _partDigit > kMaxDigit / 2) {
    Debug::Log(Describe() + ": a wallet of " + std::to_string(_partDigit) + " cannot double; " +
               std::to_string(kMaxDigit) + " is the largest digit");
    return;
  }
  // A tail part hidden by the road entry grows into a hidden part, without an effect.
  const bool hidden = !_isHeadPart && !gameObject.ActiveInHierarchy();
  GameObject& copy = Instantiate(agregator.prefab, transform.Position(), Quaternion{1, 0, 0, 0});
  if (hidden) copy.SetActive(false);
  auto* newPart = copy.GetComponent<SnakePartEntity>();
  if (!newPart)
    throw DataError("wallet template for digit " + std::to_string(agregator.digit) +
                    " has no SnakePartEntity (" + copy.Describe() + ")");

  // The head's follower is never consulted: an initial head has none, a grown head's
  // follower never gets a forward part.
  Ref<Transform> forward;
  if (!_isHeadPart && _movement) forward = _movement->ForwardPart();

  if (isOnStart) {
    newPart->InitSnakePart(snake, agregator.digit, forward);
  } else {
    // The new digit is always the double of this one, whatever row was passed in.
    newPart->InitSnakePart(snake, _partDigit * 2, forward);
    if (!hidden) visual.ApplyVfxOnGrowUp(*newPart);
  }

  copy.transform.SetLocalScale(copy.transform.LocalScale() * agregator.scaleFactor);

  if (_isHeadPart) {
    newPart->ChaeckForCameraOffsetIncrease(newPart->PartDigit());
    Transform* parent = transform.Parent();
    copy.transform.SetParent(parent, true);
    if (parent) copy.transform.SetForward(parent->Forward());
    newPart->_isHeadPart = true;
    newPart->ChekForReadyGateOpen();
    newPart->RecheckOutlines();
    auto* eater = _snake->GetComponent<SnakeMoneyEater>();
    auto* filter = GetComponent<MeshFilter>();
    auto* box = GetComponent<BoxCollider>();
    if (!eater) throw MissingReferenceError(Describe() + ": the snake has no SnakeMoneyEater");
    if (!filter || !box) throw DataError(Describe() + ": a head wallet needs a MeshFilter and a BoxCollider");
    eater->RecalculateFilterAndCollider(*filter, *box);
  }

  _snake->AddPartToListRemoveOld(*newPart, *this);
  Destroy(gameObject);
}

void SnakePartEntity::InitSnakePart(Snake& snake, int digit, Ref<Transform> forwardPart) {
  _movement = Ref<SnakePartMovemet>(GetComponent<SnakePartMovemet>());
  _snake = Ref<Snake>(snake);
  // Templates worth more than the start digit come outlined, to mark food as danger from
  // the first frame; a wallet that joins the chain never outweighs its own head.
  if (auto* outline = GetComponent<Outline>()) outline->SetEnabled(false);
  ChangeDigit(digit);
  if (!_isHeadPart && forwardPart) SetSnakeMovementFrowardPart(forwardPart);
  if (_digitCanvasLook) _digitCanvasLook->SetCameraTransform(snake.GetCameraTransform());
}

void SnakePartEntity::ChangeDigit(int digit) {
  _partDigit = digit;
  if (_textDigit) _textDigit->text = std::to_string(digit);
}

void SnakePartEntity::OnShoot() { ChangeDigit(std::clamp(_partDigit - 1, 0, 99999)); }

void SnakePartEntity::SetSnakeMovementFrowardPart(Ref<Transform> forwardPart) {
  if (!_movement)
    throw MissingReferenceError(Describe() + ": a chain part needs its own SnakePartMovemet to follow '" +
                                (forwardPart ? forwardPart->gameObject.name : std::string("nothing")) + "'");
  _movement->SetForwardPart(forwardPart);
}

void SnakePartEntity::ChaeckForCameraOffsetIncrease(int partDigit) {
  Ref<Transform> cam = _snake->GetCameraTransform();
  auto* rig = cam->GetComponent<CameraController>();
  if (!rig) throw MissingReferenceError("the snake's _camera '" + cam->gameObject.name + "' carries no CameraController");
  rig->ChangeCameraOffsets(partDigit);
}

void SnakePartEntity::ChekForReadyGateOpen() { LevelLoop::Instance().CheckIfGateReady(*this); }

// The rechecker keeps no state, so one per object serves every check of that head.
void SnakePartEntity::RecheckOutlines() {
  auto* rechecker = GetComponent<OulineRechecker>();
  if (!rechecker) rechecker = &gameObject.AddComponent<OulineRechecker>();
  rechecker->RecheckOutlines(_partDigit);
}

Transform& SnakePartEntity::GetDigitCanvasTransform() const {
  if (_digitCanvasLook) return _digitCanvasLook->transform;
  return transform;  // a wallet without a label: effects appear at the wallet itself
}

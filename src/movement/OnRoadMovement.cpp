// Both eases are a fixed fraction of the gap per frame, so a released stick brings the
// snake back to the centre line and straight ahead on its own.
#include "movement/OnRoadMovement.h"

#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/core/Time.h"
#include "platform/motion/Spline.h"
#include "platform/ui/UI.h"
#include "snake/Snake.h"
#include "snake/SnakePartEntity.h"
#include "ui/InGameUI.h"
#include "ui/UIcontroller.h"

#include <algorithm>

void OnRoadMovement::Fields(FieldVisitor& v) {
  v("_maxXroadOffset", _maxXroadOffset);
  v("_maxYroadRotationOffset", _maxYroadRotationOffset);
  v("_follower", _follower);
  v("_joystick", _joystick);
  v("_startOffsetY", _startOffsetY);
  v("_mainPArt", _mainPArt);
}

void OnRoadMovement::SetMainPart(SnakePartEntity& mainPart) { _mainPArt = Ref<SnakePartEntity>(mainPart); }

void OnRoadMovement::Start() {
  _joystick = Ref<Joystick>(UIcontroller::Instance().InGameUI().Joystick());
  _follower = Ref<SplineFollower>(GetComponent<SplineFollower>());
  if (!_follower)
    throw MissingReferenceError(Describe() + ": road movement needs a SplineFollower on the snake's root object");
  _startOffsetY = _follower->motionOffset.y;
}

void OnRoadMovement::Update() {
  if (!_mainPArt) {
    // A merge that was still on its way at the road entry grows the head here, and growth
    // replaces the head's object: steer the new head rather than lose the stick.
    auto* snake = GetComponent<Snake>();
    if (!snake || snake->SnakeParts().empty()) return;
    SnakePartEntity& head = snake->GetMainPart();
    if (!head.IsHeadPart()) return;
    _mainPArt = Ref<SnakePartEntity>(head);
  }
  const float h = _joystick->Horizontal();
  const float dt = Time::DeltaTime();

  const float x0 = _follower->motionOffset.x;
  const float target = h * _maxXroadOffset;
  const float t = std::clamp(3.0f * dt, 0.0f, 1.0f);
  _follower->motionOffset = Vector2{x0 + (target - x0) * t, _startOffsetY};

  Transform& head = _mainPArt->transform;
  const Quaternion turn = Math::Euler(Vector3{0, h * _maxYroadRotationOffset, 0});
  head.SetLocalRotation(Math::Slerp(head.LocalRotation(), turn, std::min(5.0f * dt, 1.0f)));
}

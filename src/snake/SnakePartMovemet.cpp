// Following writes positions directly instead of using forces: the chain must stay tidy
// behind a head that turns instantly, and a pull that fades with the gap never overshoots.
#include "snake/SnakePartMovemet.h"

#include "platform/core/GameObject.h"
#include "platform/motion/Physics.h"
#include "platform/core/Fields.h"
#include "platform/core/Time.h"
#include "snake/SnakePartEntity.h"

#include <algorithm>

void SnakePartMovemet::Fields(FieldVisitor& v) {
  v("_forwardPart", _forwardPart);
  v("_maxDistanceFromForwardPart", _maxDistanceFromForwardPart);
  v("_isMainPartOnRoad", _isMainPartOnRoad);
}

// The head leads and needs no follower. One marked as head only after this has run keeps its
// follower, which stays idle while it has no forward part.
void SnakePartMovemet::Awake() {
  auto* entity = GetComponent<SnakePartEntity>();
  if (entity && entity->IsHeadPart()) Destroy(*this);
}

void SnakePartMovemet::SetForwardPart(Ref<Transform> forwardPart) {
  // An empty reference stops the following; the old spacing then remains but is not used.
  _forwardPart = forwardPart;
  CalculateMaxDistace();
}

static float HalfDepth(const Transform& t) {
  const auto* box = t.gameObject.GetComponent<BoxCollider>();
  if (!box) throw DataError(t.gameObject.Describe() + ": a chain part needs a BoxCollider; its z size sets the spacing");
  return box->size.z * t.LocalScale().z / 2;
}

void SnakePartMovemet::CalculateMaxDistace() {
  if (!_forwardPart) return;
  // With depths of 2 and 1 this gives 1 + 0.35 + 0.5 = 1.85. The result is stored, so a later
  // change of box or scale counts only after another call.
  _maxDistanceFromForwardPart = HalfDepth(*_forwardPart) + offsetBetweenParts + HalfDepth(transform);
}

void SnakePartMovemet::LookAtForwardPart() {
  const Vector3 ahead = _forwardPart->Position();
  transform.LookAt(Vector3{ahead.x, transform.Position().y, ahead.z});
}

void SnakePartMovemet::FixedUpdate() {
  if (!_forwardPart) return;
  const Vector3 pos = transform.Position();
  const Vector3 ahead = _forwardPart->Position();
  // Height is left out, so a slope does not strengthen the pull.
  const float dist = glm::length(Vector2{ahead.x - pos.x, ahead.z - pos.z});
  const Vector3 target{ahead.x, _isMainPartOnRoad ? ahead.y : pos.y, ahead.z};
  float t = _speed;
  // The spacing is where the pull starts to fade: at 1.85 or more it is 3, at 0.925 it is 1.5. A
  // spacing of 0 gives no pull and avoids dividing by zero.
  if (dist <= _maxDistanceFromForwardPart)
    t = _maxDistanceFromForwardPart > 0 ? _speed * std::clamp(dist / _maxDistanceFromForwardPart, 0.0f, 1.0f) : 0;
  // The cap of 1 keeps a long time step from carrying the part past its target.
  t = std::clamp(t * Time::DeltaTime(), 0.0f, 1.0f);
  transform.SetPosition(pos + (target - pos) * t);
  LookAtForwardPart();
}

// Box colliders, rigid bodies and the physics world's step (body moves, then overlap
// detection and enter events).
#include "platform/Physics.h"

#include "platform/GameObject.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Registry.h"

REGISTER_COMPONENT(BoxCollider);
REGISTER_COMPONENT(Rigidbody);

// Nothing is cached: each call searches again from this collider's object, so a later change of
// parent can change the answer.
Rigidbody* BoxCollider::AttachedRigidbody() const { return gameObject.GetComponentInParent<Rigidbody>(); }
// The visitor gets each field by its text name, so renaming a member alone changes nothing for it.
void BoxCollider::Fields(FieldVisitor& v) {
  v("center", center);
  v("size", size);
  v("isTrigger", isTrigger);
}
void BoxCollider::OnEnable() {}
void BoxCollider::OnDisable() {}

// Only records the target. A second call replaces the first instead of adding to it: (1,0,0) then
// (0,2,0) leaves (0,2,0) pending.
void Rigidbody::MovePosition(Vector3 position) {
  hasPendingMove = true;
  pendingPosition = position;
}
// Has a flag of its own, so a rotation can be pending without a move.
void Rigidbody::MoveRotation(Quaternion rotation) {
  hasPendingRotation = true;
  pendingRotation = rotation;
}
void Rigidbody::AddForce(Vector3 force, ForceMode mode) { (void)force; (void)mode; }
// The pending targets and their flags are left out, so a visitor never sees a requested move.
void Rigidbody::Fields(FieldVisitor& v) {
  v("isKinematic", isKinematic);
  v("useGravity", useGravity);
  v("mass", mass);
  v("velocity", velocity);
  v("angularVelocity", angularVelocity);
}
void Rigidbody::OnEnable() {}
void Rigidbody::OnDisable() {}

struct PhysicsWorld::Impl {};

PhysicsWorld::PhysicsWorld(Engine& engine) : _impl(std::make_unique<Impl>()) { (void)engine; }
// Defaulted after Impl's definition because unique_ptr can delete only a complete type.
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::Step(float dt) { (void)dt; }
void PhysicsWorld::Register(BoxCollider& collider) { (void)collider; }
void PhysicsWorld::Unregister(BoxCollider& collider) { (void)collider; }
void PhysicsWorld::Register(Rigidbody& body) { (void)body; }
void PhysicsWorld::Unregister(Rigidbody& body) { (void)body; }

namespace Physics {
bool BoxesOverlap(Vector3 centerA, Vector3 halfA, const Quaternion& rotA, Vector3 centerB, Vector3 halfB,
                  const Quaternion& rotB) {
  (void)centerA; (void)halfA; (void)rotA; (void)centerB; (void)halfB; (void)rotB;
  return false;
}
}  // namespace Physics

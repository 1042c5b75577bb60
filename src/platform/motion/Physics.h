// Physics: box colliders tested as oriented boxes, rigid bodies (kinematic or dynamic) and
// the enter events raised after every physics step. There is no collision response: bodies
// move by their velocity, forces and MovePosition; contacts only raise events.
//   trigger enter   at least one collider is a trigger and at least one has a body
//   collision enter neither is a trigger and at least one body is dynamic
// A collider belongs to the nearest Rigidbody up its hierarchy; colliders of one body
// never pair; inactive objects and disabled colliders take no part.
// Layer motion/: physics, tweens and splines. May include base/ and core/.
#pragma once

#include "platform/core/Component.h"
#include "platform/base/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"

#include <memory>

class BoxCollider;
class FieldVisitor;
class Rigidbody;
class PhysicsWorld;

/// A collider's centre or size: a Vector3 in every use, and assigning it tells the collider,
/// so that a collider at rest costs the physics step nothing. Assign whole vectors: a
/// single coordinate written on its own (`size.x = 2`) is only seen once the collider moves.
class ColliderVector : public Vector3 {
 public:
  ColliderVector(BoxCollider& owner, Vector3 value) : Vector3(value), _owner(&owner) {}
  ColliderVector(const ColliderVector&) = default;
  ColliderVector& operator=(const Vector3& value);
  ColliderVector& operator=(const ColliderVector& other) { return *this = static_cast<const Vector3&>(other); }

 private:
  BoxCollider* _owner;
};

class BoxCollider : public Component {
 public:
  ColliderVector center{*this, {0, 0, 0}};  ///< in the object's space (scaled by the transform)
  ColliderVector size{*this, {1, 1, 1}};    ///< full extents in the object's space (scaled by the transform)
  bool isTrigger = false;

  /// The nearest Rigidbody on this object or up its hierarchy, or nullptr.
  Rigidbody* AttachedRigidbody() const;
  void Fields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  ~BoxCollider() override;

  /// Its centre or size was assigned: the world computes its box again at the next step.
  void ShapeChanged();

 private:
  // The world's bookkeeping, written by the world alone.
  friend class PhysicsWorld;
  PhysicsWorld* registeredWorld = nullptr;  ///< the world this collider is registered with
  int physicsSlot = -1;                     ///< its slot there
};

/// Bits of Rigidbody::constraints.
enum RigidbodyConstraints : unsigned {
  kFreezeNone = 0,
  kFreezePositionX = 1u << 1,
  kFreezePositionY = 1u << 2,
  kFreezePositionZ = 1u << 3,
  kFreezeRotationX = 1u << 4,
  kFreezeRotationY = 1u << 5,
  kFreezeRotationZ = 1u << 6,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

/// Rigidbody::isKinematic: a bool in every use that tells the world when it changes, so
/// that kinematic bodies at rest cost the physics step nothing.
class KinematicFlag {
 public:
  explicit KinematicFlag(Rigidbody& owner) : _owner(&owner) {}
  operator bool() const { return _on; }
  KinematicFlag& operator=(bool on);
  KinematicFlag& operator=(const KinematicFlag& other) { return *this = static_cast<bool>(other); }

 private:
  Rigidbody* _owner;
  bool _on = false;
};

class Rigidbody : public Component {
 public:
  KinematicFlag isKinematic{*this};
  bool useGravity = true;
  float mass = 1;                    ///< kg; impulses change velocity by impulse / mass
  Vector3 velocity{0, 0, 0};         ///< world units per second
  Vector3 angularVelocity{0, 0, 0};  ///< radians per second, world axes
  unsigned constraints = kFreezeNone;  ///< RigidbodyConstraints bits; scene files give the number

  /// Moves the body to `position` (world) at the next physics step (kinematic or
  /// dynamic). The move is an explicit command: frozen position axes do not hold it back.
  void MovePosition(Vector3 position);
  /// Turns the body to `rotation` (world) at the next physics step.
  void MoveRotation(Quaternion rotation);
  /// Force (N) and Acceleration (units/s^2) act over the next step; Impulse (N s) and
  /// VelocityChange (units/s) change the velocity at once. Frozen axes ignore them.
  /// A mass of 0 or less throws DataError.
  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void Fields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  ~Rigidbody() override;

 private:
  // The world's bookkeeping: commands wait here for the next step.
  friend class PhysicsWorld;
  friend class KinematicFlag;  // tells the world when the flag changes
  bool hasPendingMove = false;
  Vector3 pendingPosition{0, 0, 0};
  bool hasPendingRotation = false;
  Quaternion pendingRotation{1, 0, 0, 0};
  Vector3 accumulatedForce{0, 0, 0};  ///< newtons, cleared after each step
  PhysicsWorld* registeredWorld = nullptr;
  int physicsSlot = -1;
};

/// What OnCollisionEnter receives.
struct Collision {
  GameObject& gameObject;  ///< the other body's object (or the other collider's, without a body)
  BoxCollider& collider;   ///< the other collider
  Rigidbody* rigidbody;    ///< the other body, if any
};

/// The physics world of an engine (Engine::Physics()); PhysicsWorld::Current() is the
/// current engine's.
class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;
  /// The current engine's world; throws std::logic_error when there is none.
  static PhysicsWorld& Current();
  /// What the engine hands the world's hooks, so that moved transforms reach the broadphase.
  Transform::PlacementWatcher& Watcher();
  /// One physics step of `dt` seconds: body moves (pending MovePosition/MoveRotation, else
  /// velocity and gravity for dynamic bodies), then overlap detection and the enter events.
  /// Events go out pair by pair, ordered by the colliders' creation order; each pair calls
  /// the callback on the components of the first collider's object, then of the second's.
  /// Before every call the receiver is checked again: an object destroyed (marked) or
  /// deactivated, or a component disabled, by an earlier callback gets no further call.
  /// A pair is remembered while it overlaps, so it raises one enter per overlap.
  /// Every collider, with or without a body, sits in one broadphase that is told when a
  /// transform, a centre or a size changes: a resting collider or a kinematic body without a
  /// command costs nothing a step, and only pairs with a collider that moved are tested.
  void Step(float dt);
  /// Gravity in world units per second squared.
  Vector3 gravity{0, -9.81f, 0};
  /// false: every box is computed afresh and every pair with a body tested, each step (the
  /// reference that tests and benchmarks compare the broadphase with; the events are the same).
  bool useBroadphase = true;

  /// Called by the components' OnEnable/OnDisable (and destructors); registering twice
  /// or unregistering what is not registered does nothing.
  void Register(BoxCollider& collider);
  void Unregister(BoxCollider& collider);
  void Register(Rigidbody& body);
  void Unregister(Rigidbody& body);
  /// A registered collider's centre or size changed.
  void ShapeChanged(BoxCollider& collider);
  /// A registered body was given something to do at the next step (a move, a force, a
  /// change of kind).
  void BodyCommanded(Rigidbody& body);

  int ColliderCount() const;  ///< registered colliders
  int BodyCount() const;      ///< registered bodies
  /// Overlapping pairs remembered from the last step (at least one collider with a body).
  int ContactCount() const;
  /// Colliders whose world box the last step computed (those that moved or changed).
  int BoxesComputedLastStep() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> _impl;
};

namespace Physics {
/// Do two oriented boxes overlap (touching counts)? World-space centres, half extents and
/// rotations. Exposed for tests and tools.
bool BoxesOverlap(Vector3 centerA, Vector3 halfA, const Quaternion& rotA, Vector3 centerB, Vector3 halfB,
                  const Quaternion& rotB);
}  // namespace Physics

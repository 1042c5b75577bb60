// Placement of a GameObject in its parent's space and the object hierarchy. Every object
// has exactly one Transform, its first component. Children are kept in sibling order.
// Positions in world units, rotations as quaternions (Euler accessors in degrees, 0..360).
#pragma once

#include "platform/core/Component.h"
#include "platform/base/Math.h"

#include <string_view>
#include <vector>

class Transform final : public Component {
 public:
  /// The most levels of objects from a root down to its deepest child. Real content
  /// nests a handful; the bound keeps every walk of a hierarchy off the stack's edge.
  static constexpr int kMaxNesting = 64;

  explicit Transform(GameObject& owner);
  ~Transform() override;

  // --- local placement ---------------------------------------------------------------
  Vector3 LocalPosition() const { return _localPosition; }
  void SetLocalPosition(Vector3 p);
  Quaternion LocalRotation() const { return _localRotation; }
  void SetLocalRotation(Quaternion q);
  Vector3 LocalScale() const { return _localScale; }
  void SetLocalScale(Vector3 s);
  Vector3 LocalEulerAngles() const;  ///< each in 0..360
  void SetLocalEulerAngles(Vector3 degrees);

  // --- world placement -----------------------------------------------------------------
  Vector3 Position() const;
  void SetPosition(Vector3 p);
  Quaternion Rotation() const;
  void SetRotation(Quaternion q);
  Vector3 EulerAngles() const;  ///< world rotation as Euler angles, each in 0..360
  void SetEulerAngles(Vector3 degrees);
  /// Product of the scales up the hierarchy (ignores skew from rotated non-uniform parents).
  Vector3 LossyScale() const;
  Matrix4 LocalToWorldMatrix() const;
  Matrix4 WorldToLocalMatrix() const;
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 TransformDirection(Vector3 local) const;  ///< rotation only

  // --- axes ----------------------------------------------------------------------------
  Vector3 Forward() const;  ///< world +z of this object
  Vector3 Right() const;    ///< world +x
  Vector3 Up() const;       ///< world +y
  /// Turns the object so that its forward axis points along `direction` (world space),
  /// keeping world up as up. A zero direction leaves the rotation unchanged.
  void SetForward(Vector3 direction);
  /// Turns the object so that its forward axis points at `worldPoint`.
  void LookAt(Vector3 worldPoint, Vector3 worldUp = {0, 1, 0});
  void LookAt(const Transform& target, Vector3 worldUp = {0, 1, 0}) { LookAt(target.Position(), worldUp); }
  /// Rotates by Euler angles (degrees) about the local axes (selfSpace) or the world axes.
  void Rotate(Vector3 eulerDegrees, bool selfSpace = true);
  void Translate(Vector3 delta, bool selfSpace = true);

  // --- hierarchy -----------------------------------------------------------------------
  Transform* Parent() const { return _parent; }
  /// Re-parents this transform (nullptr: the scene's top level). With `worldPositionStays`
  /// the world position, rotation and scale are kept; otherwise the local values are.
  /// A parent in another scene moves the object (and its children) into that scene.
  /// Making an object its own ancestor throws.
  /// Throws std::invalid_argument for a parent that is the object itself or one of its
  /// children, and DataError when the hierarchy would nest more than kMaxNesting levels.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int ChildCount() const { return static_cast<int>(_children.size()); }
  Transform& GetChild(int index) const;
  const std::vector<Transform*>& Children() const { return _children; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  /// Direct child by object name, or nullptr.
  Transform* Find(std::string_view childName) const;
  Transform& Root();
  bool IsChildOf(const Transform& ancestor) const;

  // --- engine bookkeeping (not for game code) ----------------------------------------
  /// Unlinks from the parent without touching placement or activity: the object is dying.
  void DetachFromParentForDestruction();

  /// A module that keeps world placement of its own (the physics broadphase) watches the
  /// transforms it cares about. Every change of placement or parent of a transform calls
  /// the watcher once for each watched transform at or below it, so that what rests costs
  /// the module nothing. The watcher is the one the current engine's world names.
  class PlacementWatcher {
   public:
    /// `reparented`: the hierarchy above `watched` changed, not only its placement.
    virtual void PlacementChanged(Transform& watched, bool reparented) = 0;

   protected:
    ~PlacementWatcher() = default;
  };
  /// Starts (+1) or ends (-1) one watch on this transform.
  void Watch(int delta);
  /// Watches on this transform and every transform below it.
  int WatchedBelow() const { return _watchedBelow; }
  int watchCookie = -1;  ///< the watcher's own bookkeeping for this transform

 private:
  friend class GameObject;
  void Touched(bool reparented) {
    Invalidate();
    if (_watchedBelow) NotifyWatcher(reparented);
  }
  // World values are kept once computed. A stale value is marked on this transform and
  // on every transform below it; since a value is only computed after its parent's, a
  // transform already stale in every respect has a stale subtree and ends the walk.
  enum Stale : unsigned char {
    kStaleMatrix = 1,
    kStaleInverse = 2,
    kStalePosition = 4,
    kStaleRotation = 8,
    kStaleScale = 16,
    kStaleAll = 31,
  };
  void Invalidate() {
    if (_stale != kStaleAll) InvalidateSubtree();
  }
  void InvalidateSubtree();
  const Matrix4& WorldMatrix() const;
  const Matrix4& InverseWorldMatrix() const;
  mutable unsigned char _stale = kStaleAll;
  mutable Matrix4 _world{1.0f};
  mutable Matrix4 _inverseWorld{1.0f};
  mutable Vector3 _worldPosition{0, 0, 0};
  mutable Quaternion _worldRotation{1, 0, 0, 0};
  mutable Vector3 _lossyScale{1, 1, 1};
  void NotifyWatcher(bool reparented);
  void NotifyWatcher(PlacementWatcher& watcher, bool reparented);
  void AddWatchUpwards(int delta);
  int _watchedHere = 0;   // watches on this transform itself
  int _watchedBelow = 0;  // ... and on every transform below it
  Vector3 _localPosition{0, 0, 0};
  Quaternion _localRotation{1, 0, 0, 0};
  Vector3 _localScale{1, 1, 1};
  Transform* _parent = nullptr;        // owned by the scene, kept consistent by the engine
  std::vector<Transform*> _children;   // sibling order
};

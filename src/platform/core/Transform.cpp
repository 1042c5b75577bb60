// Local and world placement and the hierarchy. World values are computed from the parent
// chain when first asked for and kept until a change above or at the transform makes them
// stale: a frame reads placements far more often than it writes them. Each kept value is
// computed by the same expression, in the same order, as a fresh walk up the chain would,
// so that replays give the same numbers to the last bit. Modules that keep placement of
// their own are told of changes.
#include "platform/core/Transform.h"

#include "platform/core/World.h"
#include "platform/core/GameObject.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <stdexcept>

// Setters write only the local values, then mark the kept world values of this transform and its
// subtree stale and tell the watcher about watched transforms there. Getters do the opposite work
// lazily: each recomputes one world value from the parent's when its stale bit is set, then clears
// that bit. World setters convert through the parent into local values first. Re-parenting ties
// these together, so it depends on a strict order of reading, unlinking, invalidating and
// relinking.
Transform::Transform(GameObject& owner) : Component(owner, *this) {}
Transform::~Transform() = default;

void Transform::NotifyWatcher(bool reparented) {
  const World* world = engine_internal::SOrNull();
  if (!world || !world->hooks.placementWatcher) return;
  NotifyWatcher(*world->hooks.placementWatcher, reparented);
}

// Reports a watched transform once however many watches it holds, parents before children.
void Transform::NotifyWatcher(PlacementWatcher& watcher, bool reparented) {
  if (_watchedHere) watcher.PlacementChanged(*this, reparented);
  // Only the branches that hold watches are walked: a moved snake part with a label and
  // a mesh below it costs one test per child.
  for (Transform* child : _children)
    if (child->_watchedBelow) child->NotifyWatcher(watcher, reparented);
}

// A watch counts once in _watchedHere and once in _watchedBelow of this transform and each
// ancestor, so each +1 needs a matching -1 on the same transform.
void Transform::Watch(int delta) {
  _watchedHere += delta;
  AddWatchUpwards(delta);
}

void Transform::AddWatchUpwards(int delta) {
  for (Transform* t = this; t; t = t->_parent) t->_watchedBelow += delta;
}

void Transform::SetLocalPosition(Vector3 p) {
  _localPosition = p;
  Touched(false);
}
void Transform::SetLocalRotation(Quaternion q) {
  // Kept at unit length, because the matrix and the products down the hierarchy treat it as a pure
  // rotation.
  _localRotation = glm::normalize(q);
  Touched(false);
}
void Transform::SetLocalScale(Vector3 s) {
  _localScale = s;
  Touched(false);
}
Vector3 Transform::LocalEulerAngles() const { return Math::EulerAngles(_localRotation); }
void Transform::SetLocalEulerAngles(Vector3 degrees) {
  _localRotation = Math::Euler(degrees);
  Touched(false);
}

void Transform::InvalidateSubtree() {
  // Set before descending. Children that are already wholly stale end the walk, since nothing
  // below them can hold a kept value.
  _stale = kStaleAll;
  for (Transform* child : _children) child->Invalidate();
}

const Matrix4& Transform::WorldMatrix() const {
  if (_stale & kStaleMatrix) {
    // Scale applies first, then rotation, then translation. With scale 2, a quarter turn about z
    // and position (5,0,0), the point (1,0,0) becomes (2,0,0), then (0,2,0), then (5,2,0).
    const Matrix4 local = glm::translate(Matrix4(1.0f), _localPosition) * glm::mat4_cast(_localRotation) *
                          glm::scale(Matrix4(1.0f), _localScale);
    _world = _parent ? _parent->WorldMatrix() * local : local;
    // Clears this bit alone, as the other kept values may still be stale. The cast is there
    // because ~ widens to int.
    _stale &= static_cast<unsigned char>(~kStaleMatrix);
  }
  return _world;
}

const Matrix4& Transform::InverseWorldMatrix() const {
  if (_stale & kStaleInverse) {
    _inverseWorld = glm::inverse(WorldMatrix());
    _stale &= static_cast<unsigned char>(~kStaleInverse);
  }
  return _inverseWorld;
}

Vector3 Transform::Position() const {
  if (_stale & kStalePosition) {
    // Needs the parent's matrix but not this transform's own, so reading a position leaves the own
    // matrix unbuilt.
    _worldPosition = _parent ? _parent->TransformPoint(_localPosition) : _localPosition;
    _stale &= static_cast<unsigned char>(~kStalePosition);
  }
  return _worldPosition;
}

void Transform::SetPosition(Vector3 p) {
  // Under an unrotated parent at (10,0,0) with scale 2, world (14,0,0) is stored as local (2,0,0).
  _localPosition = _parent ? _parent->InverseTransformPoint(p) : p;
  Touched(false);
}

Quaternion Transform::Rotation() const {
  if (_stale & kStaleRotation) {
    // The parent's turn goes on the left, so it applies after the local one. Normalising at each
    // level keeps rounding errors from building up down a deep chain.
    _worldRotation = _parent ? glm::normalize(_parent->Rotation() * _localRotation) : _localRotation;
    _stale &= static_cast<unsigned char>(~kStaleRotation);
  }
  return _worldRotation;
}

void Transform::SetRotation(Quaternion q) {
  q = glm::normalize(q);
  // Takes the parent's turn out again: a parent at 90 degrees about y and a wanted 120 about y
  // leave a local 30.
  _localRotation = _parent ? glm::normalize(glm::inverse(_parent->Rotation()) * q) : q;
  Touched(false);
}

Vector3 Transform::EulerAngles() const { return Math::EulerAngles(Rotation()); }
void Transform::SetEulerAngles(Vector3 degrees) { SetRotation(Math::Euler(degrees)); }

Vector3 Transform::LossyScale() const {
  if (_stale & kStaleScale) {
    _lossyScale = _parent ? _parent->LossyScale() * _localScale : _localScale;
    _stale &= static_cast<unsigned char>(~kStaleScale);
  }
  return _lossyScale;
}

Matrix4 Transform::LocalToWorldMatrix() const { return WorldMatrix(); }

Matrix4 Transform::WorldToLocalMatrix() const { return InverseWorldMatrix(); }

Vector3 Transform::TransformPoint(Vector3 local) const {
  return Vector3(WorldMatrix() * Vector4(local, 1.0f));
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  return Vector3(InverseWorldMatrix() * Vector4(world, 1.0f));
}

Vector3 Transform::TransformDirection(Vector3 local) const { return Rotation() * local; }

Vector3 Transform::Forward() const { return Rotation() * Vector3{0, 0, 1}; }
Vector3 Transform::Right() const { return Rotation() * Vector3{1, 0, 0}; }
Vector3 Transform::Up() const { return Rotation() * Vector3{0, 1, 0}; }

void Transform::SetForward(Vector3 direction) {
  if (Math::Normalized(direction) == Vector3{0, 0, 0}) return;
  SetRotation(Math::LookRotation(direction, Vector3{0, 1, 0}));
}

void Transform::LookAt(Vector3 worldPoint, Vector3 worldUp) {
  Vector3 dir = worldPoint - Position();
  if (Math::Normalized(dir) == Vector3{0, 0, 0}) return;
  SetRotation(Math::LookRotation(dir, worldUp));
}

void Transform::Rotate(Vector3 eulerDegrees, bool selfSpace) {
  Quaternion q = Math::Euler(eulerDegrees);
  if (selfSpace) {
    // Multiplying on the right turns about the object's own axes; the other branch multiplies the
    // world rotation on the left to turn about the world's.
    _localRotation = glm::normalize(_localRotation * q);
    Touched(false);
  } else {
    SetRotation(q * Rotation());
  }
}

void Transform::Translate(Vector3 delta, bool selfSpace) {
  // The step is in world units either way: selfSpace only rotates it, so neither this object's
  // scale nor its parents' stretches it.
  SetPosition(Position() + (selfSpace ? TransformDirection(delta) : delta));
}

// All checks come before the first change, so a refused move throws with the hierarchy and
// placement untouched.
void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == _parent) return;
  if (parent && (parent == this || parent->IsChildOf(*this)))
    throw std::invalid_argument("SetParent: " + gameObject.Describe() + " cannot be put under " +
                                parent->gameObject.Describe() + ", which is itself or one of its children");
  if (GameObject::Internal::Dead(gameObject))
    throw std::invalid_argument("SetParent: " + gameObject.Describe() + " is being destroyed and cannot move");
  if (parent && GameObject::Internal::Dead(parent->gameObject))
    throw std::invalid_argument("SetParent: " + parent->gameObject.Describe() +
                                " is being destroyed and cannot take " + gameObject.Describe() + " as a child");
  if (parent) {
    int depth = 1;  // levels from the root down to `parent`, both counted
    for (const Transform* t = parent; t->_parent; t = t->_parent) ++depth;
    // Levels below this object, walked without recursion (it may be deep itself).
    int height = 0;
    std::vector<std::pair<const Transform*, int>> pending{{this, 1}};
    while (!pending.empty()) {
      auto [t, level] = pending.back();
      pending.pop_back();
      height = std::max(height, level);
      // Stops at the first level over the limit, with height still holding the offending value for
      // the test below. A parent at depth 60 accepts a subtree 4 levels high, but not 5.
      if (depth + height > kMaxNesting) break;
      for (const Transform* child : t->_children) pending.emplace_back(child, level + 1);
    }
    if (depth + height > kMaxNesting)
      throw DataError("SetParent: " + gameObject.Describe() + " under " + parent->gameObject.Describe() +
                      " would nest objects more than " + std::to_string(kMaxNesting) + " levels deep");
  }
  // Read while the old parent is still linked, because these values are derived through it.
  Vector3 worldPos = Position();
  Quaternion worldRot = Rotation();
  Vector3 worldScale = LossyScale();

  if (_parent) {
    auto& siblings = _parent->_children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    // The whole subtree's watches leave the old ancestors here and join the new ones below,
    // keeping each ancestor's count exact.
    if (_watchedBelow) _parent->AddWatchUpwards(-_watchedBelow);
  }
  _parent = parent;
  // Must precede linking: the new parent may be wholly stale, and a later invalidation would stop
  // there without reaching kept values in this subtree.
  Invalidate();
  if (parent) {
    parent->_children.push_back(this);
    if (_watchedBelow) parent->AddWatchUpwards(_watchedBelow);
    Scene& target = parent->gameObject.GetScene();
    // Only a parent can change the scene; moving to the top level stays in the current one.
    if (&target != &gameObject.GetScene()) engine_internal::MoveSubtreeToScene(gameObject, target);
  }
  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    Vector3 parentScale = parent ? parent->LossyScale() : Vector3{1, 1, 1};
    // World scale 6 under a parent scale of 2 gives local 3. A zero parent axis cannot be divided
    // by, so the world scale is stored as it is. Touched below covers this direct write.
    for (int i = 0; i < 3; ++i) _localScale[i] = parentScale[i] != 0 ? worldScale[i] / parentScale[i] : worldScale[i];
  }
  Touched(true);
  engine_internal::RefreshActivity(gameObject);
}

Transform& Transform::GetChild(int index) const {
  if (index < 0 || index >= ChildCount())
    throw std::out_of_range("GetChild(" + std::to_string(index) + ") on " + gameObject.Describe() + ", which has " +
                            std::to_string(ChildCount()) + " children");
  return *_children[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
  if (!_parent) {
    std::vector<GameObject*> roots = gameObject.GetScene().RootObjects();
    auto it = std::find(roots.begin(), roots.end(), &gameObject);
    // Falls back to 0 when the scene does not list the object among its roots.
    return it == roots.end() ? 0 : static_cast<int>(it - roots.begin());
  }
  const auto& siblings = _parent->_children;
  return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!_parent) return;  // top-level order is creation order
  auto& siblings = _parent->_children;
  siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  // The index counts positions after removal, so the list size itself means last. Moving A to 2 in
  // A, B, C gives B, C, A; an index of 9 does the same.
  index = std::clamp(index, 0, static_cast<int>(siblings.size()));
  siblings.insert(siblings.begin() + index, this);
}

Transform* Transform::Find(std::string_view childName) const {
  // "a/b" walks down one level per name, as scene paths do.
  std::string_view head = childName, rest;
  if (auto slash = childName.find('/'); slash != std::string_view::npos) {
    head = childName.substr(0, slash);
    rest = childName.substr(slash + 1);
  }
  for (Transform* child : _children) {
    if (child->gameObject.name != head) continue;
    if (rest.empty()) return child;
    // Names may repeat among siblings: if the first "a" has no "b" below it, the search goes on to
    // the next "a". A trailing slash, as in "a/", finds "a" itself.
    if (Transform* deeper = child->Find(rest)) return deeper;
  }
  return nullptr;
}

Transform& Transform::Root() {
  Transform* t = this;
  while (t->_parent) t = t->_parent;
  return *t;
}

// Starts at this transform, so it counts as a child of itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->_parent)
    if (t == &ancestor) return true;
  return false;
}

void Transform::DetachFromParentForDestruction() {
  if (!_parent) return;
  auto& siblings = _parent->_children;
  siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  // Done while _parent still points at the old chain. The children stay linked to this transform,
  // and the watcher is not called.
  if (_watchedBelow) _parent->AddWatchUpwards(-_watchedBelow);
  _parent = nullptr;
  Invalidate();
}

// A scene object: name, layer, tag, active flag, one Transform and a list of components.
// Objects are owned by their scene and created through GameObject::Create, Instantiate or
// a scene load; code keeps them as Ref<GameObject>.
// Layer core/: objects, components, transforms, lifecycle, routines, scenes, time, input,
// fields and registration, and the World that holds them. May include base/ only; it
// reaches scene files (a layer above) through the hooks in World.h that the engine sets.
#pragma once

#include "platform/core/Component.h"
#include "platform/base/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/core/TypedRegistry.h"

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Scene;
struct World;
struct Prefab;

class GameObject final : public Object {
 public:
  std::string name;
  std::string tag = "Untagged";  ///< one of the tags of assets/project.json
  int layer = 0;                 ///< index into the layers of assets/project.json
  std::string sceneId;           ///< the "id" it had in its scene or template file, if any
  /// The scene or template file it was built from ("assets/scenes/Level1.json"); empty for
  /// objects made in code. Error reports name it. Shared by every object of one load.
  std::shared_ptr<const std::string> sourceFile;

 private:
  std::vector<std::unique_ptr<Component>> _components;  // [0] is the Transform

 public:
  Transform& transform;

  /// Creates an empty active object at the top level of the active scene.
  static GameObject& Create(std::string name = "GameObject");
  ~GameObject() override;

  bool ActiveSelf() const { return _activeSelf; }
  bool ActiveInHierarchy() const { return _activeInHierarchy; }
  /// Activating runs OnEnable on the enabled components of every object that becomes
  /// active in the hierarchy (Awake first for those that never woke); deactivating runs
  /// OnDisable and ends the routines of every object that stops being active.
  void SetActive(bool active);

  /// First component of type T (or derived from it) on this object, or nullptr.
  template <class T> T* GetComponent() const;
  template <class T> std::vector<T*> GetComponents() const;
  /// This object first, then its children depth-first in sibling order.
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  /// This object first, then its ancestors.
  template <class T> T* GetComponentInParent() const;
  /// Adds a component at run time: Awake and OnEnable run at once if the object is
  /// active in the hierarchy; Start at the start of the next frame.
  template <class T, class... Args> T& AddComponent(Args&&... args);
  /// Adds a component by its registered type name; throws DataError for an unknown name.
  Component& AddComponent(std::string_view typeName);
  /// The first live component whose registered type name is `typeName`, or nullptr: for
  /// code that may not know the type (it sits in a folder above the caller's).
  Component* GetComponent(std::string_view typeName) const;
  const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

  /// The scene that holds this object (its root's scene).
  Scene& GetScene() const { return *_scene; }
  /// Destroy() has been called on it (or on an ancestor); it gets no further callbacks.
  bool IsDestroyMarked() const { return _destroyMarked; }
  /// Created by a loader and not woken yet: no callbacks run on it until the loader hands
  /// it to engine_detail::WakeObjects.
  bool IsDormant() const { return _dormant; }
  long long CreationIndex() const { return _creationIndex; }
  /// Layer by name (assets/project.json); throws DataError for an unknown name.
  void SetLayer(std::string_view layerName);
  std::string LayerName() const;
  bool CompareTag(std::string_view t) const { return tag == t; }

  std::string Describe() const override;
  void DescribeInto(std::string& out) const override;

  /// First active object with this tag in the loaded scenes, or nullptr.
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
  /// First active object of this name in the loaded scenes, or nullptr.
  static GameObject* Find(std::string_view name);

  // --- engine bookkeeping (not for game code) ----------------------------------------
  /// For loaders: adds a component without Awake/OnEnable; the loader wakes the object
  /// once every field and reference is set.
  template <class T> T& AddComponentDormant();
  /// Appends the T components of this object and its children (depth-first) to `out`.
  template <class T> void CollectInChildren(std::vector<T*>& out, bool includeInactive) const;
  struct Internal;  // the engine's access to the private state, see Engine.cpp

 private:
  friend struct Internal;
  friend class Transform;
  GameObject(std::string name, Scene& scene);
  Component& Attach(std::unique_ptr<Component> component, unsigned callbackMask, bool wake);

  Scene* _scene = nullptr;
  bool _activeSelf = true;
  bool _activeInHierarchy = true;
  bool _destroyMarked = false;
  bool _dormant = false;
  bool _dead = false;  // being freed at the end of this frame
  long long _creationIndex = 0;
};

/// Spawns a copy of a template (or of the object a prefab names) at a world position and
/// rotation, at the active scene's top level or under `parent` (keeping the world
/// placement given here). Awake/OnEnable run at once; Start at the next frame. The copy's
/// root is named after the original with "(Clone)" appended. An unset prefab, or one
/// naming a destroyed object, throws MissingReferenceError.
GameObject& Instantiate(const Prefab& prefab, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
GameObject& Instantiate(const Prefab& prefab, Transform* parent = nullptr);
/// Spawns a copy of an existing object (its children, components and fields; references
/// inside the copied hierarchy point into the copy, others stay).
GameObject& Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);
/// Keeps the object (a top-level object) across scene loads that replace all scenes.
void DontDestroyOnLoad(GameObject& object);

/// First enabled component of type T on an active object in the loaded scenes, or nullptr.
template <class T> T* FindObjectOfType(bool includeInactive = false);
template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false);
/// The same list written into `out` (emptied first), for code that asks every frame and
/// keeps one buffer (a ScratchList) instead of a new vector each time.
template <class T> void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false);

// ===================================================================================
// Template definitions
// ===================================================================================

namespace engine_detail {
/// Sets the object that the next Component constructor binds to.
struct ConstructionScope {
  explicit ConstructionScope(GameObject& owner);
  ~ConstructionScope();
  GameObject* previous;
};
/// Every live component in creation order (active scenes, inactive objects included).
const std::vector<Component*>& AllComponentsSnapshot();

/// For loaders: a new object at the top level of `scene`, dormant (no callbacks run on it,
/// whatever is done to it, until WakeObjects). Components go on with AddComponentDormant.
GameObject& CreateDormantObject(std::string name, Scene& scene);
/// Wakes objects made dormant, in the order given (creation order): Awake, then OnEnable,
/// per component in component order, for those active in the hierarchy; the others wake
/// when first activated. Start follows at the start of the next frame.
void WakeObjects(const std::vector<GameObject*>& created);
/// Frees an object (and its children) now, without waiting for the end of the frame:
/// for loaders undoing a half-built load and for tests. Callbacks of woken components run.
void DestroyImmediate(GameObject& object);
/// The same for many objects at once, last first, with one sweep of the scenes at the end
/// (one sweep per object made taking down a big load quadratic).
void DestroyImmediate(const std::vector<GameObject*>& objects);
/// For engine modules that call into components (physics contacts, UI actions, tween
/// callbacks): logs an escaped exception as one line naming the object, the component
/// and the message (strict mode: Frame() rethrows it at the end of the frame).
/// `component` may be null when no component is to blame.
void ReportException(const Component* component, const char* callback, std::exception_ptr error);
/// One link of the world's chain of components whose callbacks are on the stack.
struct RunningCallback {
  const Component* component = nullptr;
  RunningCallback* outer = nullptr;
};
/// Links `component` (if any) into that chain for as long as it lives.
class CallbackMark {
 public:
  explicit CallbackMark(const Component* component);
  ~CallbackMark();
  CallbackMark(const CallbackMark&) = delete;
  CallbackMark& operator=(const CallbackMark&) = delete;

 private:
  World* _world;
  RunningCallback _frame;
};
/// Runs `call` and reports anything it throws as above.
template <class F> void Guarded(const Component* component, const char* callback, F&& call) {
  const CallbackMark running(component);
  try {
    call();
  } catch (...) {
    ReportException(component, callback, std::current_exception());
  }
}
}  // namespace engine_detail

template <class T> T* GameObject::GetComponent() const {
  for (const auto& c : _components)
    if (typed_registry::Is<T>(*c, c->TypeSlot())) return typed_registry::Cast<T>(c.get());
  return nullptr;
}

template <class T> std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : _components)
    if (typed_registry::Is<T>(*c, c->TypeSlot())) out.push_back(typed_registry::Cast<T>(c.get()));
  return out;
}

template <class T> T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !_activeInHierarchy) return nullptr;
  if (T* own = GetComponent<T>()) return own;
  for (Transform* child : transform.Children())
    if (T* found = child->gameObject.GetComponentInChildren<T>(includeInactive)) return found;
  return nullptr;
}

template <class T> void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !_activeInHierarchy) return;
  for (const auto& c : _components)
    if (typed_registry::Is<T>(*c, c->TypeSlot())) out.push_back(typed_registry::Cast<T>(c.get()));
  for (Transform* child : transform.Children()) child->gameObject.CollectInChildren(out, includeInactive);
}

template <class T> std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  CollectInChildren(out, includeInactive);
  return out;
}

template <class T> T* GameObject::GetComponentInParent() const {
  for (const Transform* t = &transform; t; t = t->Parent())
    if (T* found = t->gameObject.GetComponent<T>()) return found;
  return nullptr;
}

template <class T, class... Args> T& GameObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "AddComponent<T>: T must derive from Component");
  static_assert(!std::is_same_v<T, Transform>, "every object already has its one Transform");
  std::unique_ptr<Component> created;
  {
    engine_detail::ConstructionScope scope(*this);
    created = std::make_unique<T>(std::forward<Args>(args)...);
  }
  return static_cast<T&>(Attach(std::move(created), CallbackMaskOf<T>(), true));
}

template <class T> T& GameObject::AddComponentDormant() {
  std::unique_ptr<Component> created;
  {
    engine_detail::ConstructionScope scope(*this);
    created = std::make_unique<T>();
  }
  return static_cast<T&>(Attach(std::move(created), CallbackMaskOf<T>(), false));
}

template <class T> T* Component::GetComponent() const { return gameObject.GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject.GetComponentInChildren<T>(includeInactive);
}
template <class T> T* Component::GetComponentInParent() const { return gameObject.GetComponentInParent<T>(); }

template <class T> T* FindObjectOfType(bool includeInactive) {
  T* found = nullptr;
  typed_registry::Visit<T>([&](T* t) {
    const Component& c = *t;
    if (c.DestroyMarked() || (!includeInactive && !c.IsActiveAndEnabled())) return false;
    found = t;
    return true;
  });
  return found;
}

template <class T> void FindObjectsOfType(std::vector<T*>& out, bool includeInactive) {
  out.clear();
  typed_registry::ForEach<T>([&](T* t) {
    const Component& c = *t;
    if (!c.DestroyMarked() && (includeInactive || c.IsActiveAndEnabled())) out.push_back(t);
  });
}

template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive) {
  std::vector<T*> out;
  out.reserve(typed_registry::CountOf<T>());  // one allocation, not one per doubling
  FindObjectsOfType(out, includeInactive);
  return out;
}

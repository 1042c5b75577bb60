// The base of every game and engine component, and the callbacks the engine makes on it.
// A component lives on one GameObject, is created by that object (AddComponent, a scene
// file or a template) and is destroyed with it or through Destroy(component).
#pragma once

#include "platform/core/Object.h"
#include "platform/core/Routine.h"

#include <string>
#include <type_traits>
#include <vector>

class GameObject;
class Transform;

class BoxCollider;
struct Collision;
class FieldVisitor;

/// Lifecycle callbacks, in the order the engine makes them (see Engine.h for the frame):
///   Awake, OnEnable     at creation, if the object is active in the hierarchy
///   Start               once, at the start of the next frame, before the first FixedUpdate/Update
///   FixedUpdate         every physics step (Time::DeltaTime() is the step length inside it)
///   Update, LateUpdate  every frame
///   OnGUI               in the immediate-mode GUI pass
///   OnTriggerEnter, OnCollisionEnter   after a physics step, for pairs that began to overlap
///   OnDisable           on deactivation or destruction; OnDestroy at destruction
/// Overrides must be public: the engine finds at compile time which callbacks a type
/// overrides and dispatches only those, from plain lists.
class Component : public Object {
 public:
  GameObject& gameObject;  ///< the owner; valid for the component's whole life
  Transform& transform;    ///< the owner's transform

  ~Component() override;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnGUI() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  /// `other` is the collider of the other object that entered this object's collider.
  virtual void OnTriggerEnter(BoxCollider& other) { (void)other; }
  /// `collision.gameObject` is the other body's object.
  virtual void OnCollisionEnter(const Collision& collision) { (void)collision; }

  /// Declares the fields that scene files set and dumps show, by their exact names:
  ///   void Fields(FieldVisitor& v) override { v("_speed", _speed); v("_joystick", _joystick); }
  /// Derived classes call their base's Fields first.
  virtual void Fields(FieldVisitor& visitor) { (void)visitor; }

  bool Enabled() const { return _enabled; }
  /// A disabled component gets no Update/FixedUpdate/LateUpdate/OnGUI and no contact
  /// callbacks; OnDisable/OnEnable run when the change takes effect on an active object.
  void SetEnabled(bool enabled);
  /// Enabled and its object active in the hierarchy, and not marked for destruction.
  bool IsActiveAndEnabled() const;

  /// Starts `routine` on this component: its body runs now, up to its first wait.
  /// Allowed only while the object is active in the hierarchy: on an inactive object it
  /// throws std::logic_error. An exception escaping the body is logged like a callback's.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle& handle) { handle.Stop(); }
  void StopAllRoutines();

  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;

  /// The registered type name ("SnakePartEntity"), or the demangled C++ name.
  std::string TypeName() const;
  /// "SnakePartEntity on 'Wallet(Clone)'".
  std::string Describe() const override;
  void DescribeInto(std::string& out) const override;

  // --- the engine's bookkeeping: game code reads it, only the engine writes it ---------
  unsigned CallbackMask() const { return _book.callbackMask; }  ///< ComponentCallback bits it overrides
  bool Started() const { return _book.started; }                ///< Start has run
  bool DestroyMarked() const { return _book.destroyMarked; }    ///< Destroy() called; no further callbacks
  bool Awoken() const { return _book.awoken; }                  ///< Awake has run
  bool EnableNotified() const { return _book.enableNotified; }  ///< OnEnable ran more recently than OnDisable
  long long CreationIndex() const { return _book.creationIndex; }  ///< creation order, the order of dispatch
  int TypeSlot() const { return _book.typeSlot; }  ///< its concrete type's number in the typed registry
  bool Dead() const { return _book.dead; }         ///< being freed at the end of this frame
  bool RunsRoutines() const { return _book.routines != nullptr; }  ///< a routine started on it still runs
  /// Started, enabled, on an object active in the hierarchy and not marked: the one flag
  /// the per-frame dispatch tests, kept current by the engine.
  bool Runnable() const { return _runnable; }

  struct Bookkeeping {
    unsigned callbackMask = 0;
    bool started = false;
    bool destroyMarked = false;
    bool awoken = false;
    bool enableNotified = false;
    long long creationIndex = 0;
    int typeSlot = -1;
    bool dead = false;
    RoutineState* routines = nullptr;  // the newest routine running on it; each links to the one before
  };

 private:
  // Written through EngineObjectAccess (World.h), which only the engine's files include.
  friend struct EngineObjectAccess;
  Bookkeeping _book;

 protected:
  Component();

 private:
  friend class Transform;
  Component(GameObject& owner, Transform& self);  // the Transform binds `transform` to itself
  bool _enabled = true;
};

enum ComponentCallback : unsigned {
  kCallbackStart = 1u << 0,
  kCallbackFixedUpdate = 1u << 1,
  kCallbackUpdate = 1u << 2,
  kCallbackLateUpdate = 1u << 3,
  kCallbackOnGUI = 1u << 4,
  kCallbackTrigger = 1u << 5,
  kCallbackCollision = 1u << 6,
};

/// The callbacks a component type overrides, found at compile time.
template <class T>
constexpr unsigned CallbackMaskOf() {
  unsigned mask = 0;
  if constexpr (!std::is_same_v<decltype(&T::Start), decltype(&Component::Start)>) mask |= kCallbackStart;
  if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), decltype(&Component::FixedUpdate)>)
    mask |= kCallbackFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::Update), decltype(&Component::Update)>) mask |= kCallbackUpdate;
  if constexpr (!std::is_same_v<decltype(&T::LateUpdate), decltype(&Component::LateUpdate)>)
    mask |= kCallbackLateUpdate;
  if constexpr (!std::is_same_v<decltype(&T::OnGUI), decltype(&Component::OnGUI)>) mask |= kCallbackOnGUI;
  if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), decltype(&Component::OnTriggerEnter)>)
    mask |= kCallbackTrigger;
  if constexpr (!std::is_same_v<decltype(&T::OnCollisionEnter), decltype(&Component::OnCollisionEnter)>)
    mask |= kCallbackCollision;
  return mask;
}

/// Destroys the object (with its children and components) or the component at the end of
/// the frame, or after `delaySeconds` of scaled time. A marked target gets no further
/// callbacks; handles to it test false from the end of the frame in which it goes.
void Destroy(GameObject& object, float delaySeconds = 0);
void Destroy(Component& component, float delaySeconds = 0);
/// Same, through a handle; a handle that is already empty is ignored.
template <class T> void Destroy(const Ref<T>& handle, float delaySeconds = 0) {
  if (T* target = handle.Get()) Destroy(*target, delaySeconds);
}

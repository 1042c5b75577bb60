// Scene objects and the lifecycle rules that tie components to them: activation in the
// hierarchy, waking (Awake/OnEnable), deferred and delayed destruction, instancing and the
// lookups by name, tag and type.
#include "platform/core/GameObject.h"

#include "platform/base/Assert.h"

#include "platform/base/ScratchList.h"
#include "platform/core/World.h"
#include "platform/core/Fields.h"

#include <algorithm>
#include <stdexcept>

namespace {

using engine_internal::S;

// The scope stays open while a failure is reported, so the component still counts as running then.
// An exception goes to Report instead of up to the caller, which lets the loops in SyncComponent
// and Kill carry on with the next component.
template <class F> void Call(Component& c, const char* name, F&& f) {
  const engine_internal::CallbackScope running(S(), c);
  try {
    f();
  } catch (...) {
    engine_internal::Report(&c, name, std::current_exception());
  }
}

// Appends parents before their children and does not clear `out`. Dead and marked objects are
// included, so callers filter them themselves.
void CollectSubtree(GameObject& root, std::vector<GameObject*>& out) {
  out.push_back(&root);
  for (Transform* child : root.transform.Children()) CollectSubtree(child->gameObject, out);
}

// Marks what changed, parents before children. An object whose activeInHierarchy did
// not change has no descendant that changed either.
void CollectActivityChanges(GameObject& o, bool parentActive, std::vector<GameObject*>& changed) {
  bool& current = GameObject::Internal::ActiveInHierarchy(o);
  // An object is active only if its own flag and its parent's state agree: with its own flag set
  // under an inactive parent, `now` is false. If it was already inactive, the walk ends at the
  // next line.
  bool now = o.ActiveSelf() && parentActive;
  if (now == current) return;
  current = now;
  changed.push_back(&o);
  for (Transform* child : o.transform.Children()) CollectActivityChanges(child->gameObject, now, changed);
}

// Gate for Awake, OnEnable and OnDisable in SyncComponent. It is false without a world and during
// teardown, and also for dormant, marked or dead components.
bool IsLive(const Component& c) {
  const World* st = engine_internal::SOrNull();
  return st && !st->tearingDown && !c.gameObject.IsDormant() && !c.DestroyMarked() && !c.Dead();
}

// The destruction callbacks of one component: routines end, OnDisable if it was enabled,
// OnDestroy if it ever woke.
void DestructionCallbacks(Component& c) {
  // Routines end first, so none is left to resume once OnDisable and OnDestroy have run. The
  // Transform has its routines ended too but gets no callbacks.
  engine_internal::EndRoutinesOf(c);
  if (&c == &c.transform) return;
  if (c.EnableNotified()) {
    // Cleared before the call, so that a callback leading back here cannot cause a second
    // OnDisable.
    engine_internal::Book(c).enableNotified = false;
    Call(c, "OnDisable", [&] { c.OnDisable(); });
  }
  if (c.Awoken()) Call(c, "OnDestroy", [&] { c.OnDestroy(); });
  engine_internal::SetRunnable(c, false);
}

// With `leaveHoles` dead entries become null and the list keeps its length, so a loop that is
// walking it by index stays valid: [a, b, c] with b dead turns into [a, null, c]. Without it the
// list is compacted, which also removes holes left by earlier calls.
template <class Pred> void Prune(std::vector<Component*>& list, Pred dead, bool leaveHoles) {
  if (leaveHoles) {
    for (Component*& c : list)
      if (c && dead(c)) c = nullptr;
  } else {
    list.erase(std::remove_if(list.begin(), list.end(), [&](Component* c) { return !c || dead(c); }), list.end());
  }
}

// Visits the loaded scenes in order and then the kept scene, until `f` returns true. Dead and
// marked objects are skipped. `f` must not create or move objects, since that would change the
// list being walked.
template <class F> void ForEachFindableObject(F&& f) {
  World& st = S();
  auto visit = [&](Scene& s) {
    for (const auto& o : Scene::Internal::Objects(s))
      if (o && !GameObject::Internal::Dead(*o) && !o->IsDestroyMarked())
        if (f(*o)) return true;
    return false;
  };
  for (const auto& s : st.scenes)
    if (s->IsLoaded() && visit(*s)) return;
  if (st.keepScene) visit(*st.keepScene);
}

// Copies stay dormant so that the caller can place them before they wake. The first element is the
// root of the copy. An object reference takes precedence over a template name.
std::vector<GameObject*> DormantCopy(const Prefab& prefab, Scene& scene) {
  std::vector<GameObject*> created;
  // Tests for a life record rather than for a live object: a reference whose target was destroyed
  // must reach CopyObject and fail there, not be reported as a prefab that was never set.
  if (prefab.object.LifeRecordOrNull()) {
    created = engine_internal::CopyObject(*prefab.object, scene);  // a destroyed original throws here
  } else if (!prefab.templateName.empty()) {
    created = engine_internal::CopyTemplate(prefab.templateName, scene);
  } else {
    throw MissingReferenceError(
        "Instantiate: the prefab is not set; give the field \"template:Name\" or \"#id\" in the scene file");
  }
  if (created.empty()) throw DataError("Instantiate: the copy of the prefab created no object");
  return created;
}

// Must run before WakeObjects, so that Awake already sees the final name, parent and position. A
// null argument leaves that property as it was copied.
void Place(GameObject& root, Transform* parent, const Vector3* position, const Quaternion* rotation) {
  static constexpr std::string_view kSuffix = "(Clone)";
  // The suffix is added once: "Coin" becomes "Coin(Clone)", and a copy of "Coin(Clone)" keeps its
  // name. The length test comes first because the subtraction would wrap around for shorter names.
  if (root.name.size() < kSuffix.size() || root.name.compare(root.name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
    root.name += kSuffix;
  // The parent is set first, so position and rotation are applied to the object where it finally
  // hangs in the hierarchy.
  if (parent) root.transform.SetParent(parent, false);
  if (position) root.transform.SetPosition(*position);
  if (rotation) root.transform.SetRotation(*rotation);
}

}  // namespace

// ===================================================================================
// GameObject
// ===================================================================================

static std::vector<std::unique_ptr<Component>> WithTransform(GameObject& owner) {
  // Puts the Transform at index 0. The loops that wake or sync components rely on this and start
  // at index 1.
  std::vector<std::unique_ptr<Component>> v;
  v.push_back(std::make_unique<Transform>(owner));
  return v;
}

// `transform` is bound to the first element of `_components`, so the class must declare
// `_components` before it. The reference survives growth of the vector because the Transform
// itself lives on the heap.
GameObject::GameObject(std::string n, Scene& scene)
    : name(std::move(n)), _components(WithTransform(*this)), transform(static_cast<Transform&>(*_components[0])),
      _scene(&scene) {}

GameObject::~GameObject() {
  // Later components may refer to earlier ones (and all to the Transform): free in reverse.
  while (!_components.empty()) _components.pop_back();
}

// Registers the object and its Transform with the world and hands ownership to the scene. `o`
// stays valid after the move, since only the owning pointer moves.
GameObject& GameObject::Internal::Create(std::string name, Scene& scene, bool dormant) {
  World& st = S();
  std::unique_ptr<GameObject> made(new GameObject(std::move(name), scene));
  GameObject& o = *made;
  o._dormant = dormant;
  // The object and its Transform take consecutive numbers: from 10, the object gets 10, the
  // Transform 11, and the next creation starts at 12. As numbers only grow, appending keeps the
  // scene's list in creation order, which MoveSubtreeToScene needs for its search.
  o._creationIndex = st.nextCreationIndex++;
  engine_internal::Book(o.transform).creationIndex = st.nextCreationIndex++;
  st.allComponents.push_back(&o.transform);
  st.typed.Add(o.transform);
  Scene::Internal::Objects(scene).push_back(std::move(made));
  return o;
}

// The new object is not dormant, so components attached to it with `wake` set are synced at once.
GameObject& GameObject::Create(std::string name) {
  return Internal::Create(std::move(name), SceneManager::GetActiveScene(), false);
}

void GameObject::SetActive(bool active) {
  if (_activeSelf == active) return;
  _activeSelf = active;
  // Without a world, or on a dead object, only the flag changes and no callbacks run. Under an
  // inactive parent RefreshActivity finds no change and calls nothing either.
  if (engine_internal::SOrNull() && !_dead) engine_internal::RefreshActivity(*this);
}

// Takes ownership and enters the component in the dispatch lists its mask names. Waking comes
// last, so that Awake runs with all the bookkeeping in place.
Component& GameObject::Attach(std::unique_ptr<Component> component, unsigned callbackMask, bool wake) {
  World& st = S();
  Component& c = *component;
  engine_internal::Book(c).callbackMask = callbackMask;
  engine_internal::Book(c).creationIndex = st.nextCreationIndex++;
  _components.push_back(std::move(component));
  st.allComponents.push_back(&c);
  st.typed.Add(c);
  if (callbackMask & kCallbackFixedUpdate) st.fixedList.push_back(&c);
  if (callbackMask & kCallbackUpdate) st.updateList.push_back(&c);
  if (callbackMask & kCallbackLateUpdate) st.lateList.push_back(&c);
  if (callbackMask & kCallbackOnGUI) st.guiList.push_back(&c);
  // A component added to an object already marked for destruction shares the mark, so IsLive is
  // false for it and it never wakes.
  if (_destroyMarked) engine_internal::Book(c).destroyMarked = true;
  if (wake && !_dormant) engine_internal::SyncComponent(c);
  return c;
}

Component& GameObject::AddComponent(std::string_view typeName) {
  const ComponentType* type = ComponentRegistry::Find(typeName);
  if (!type)
    throw DataError("AddComponent: unknown component type \"" + std::string(typeName) + "\" for " + Describe() +
                    "; a component type is known once its folder's register function names it");
  Component& c = type->addDormant(*this);
  // On a dormant object the new component waits for WakeObjects, which syncs it together with the
  // rest.
  if (!_dormant) engine_internal::SyncComponent(c);
  return c;
}

// Compares the registered name of the component's exact dynamic type, so a derived component is
// not found under its base's name, and an unregistered type is not found at all. The first match
// in attachment order wins.
Component* GameObject::GetComponent(std::string_view typeName) const {
  for (const auto& component : _components) {
    if (!component || component->DestroyMarked()) continue;
    const Component& each = *component;  // clang refuses a typeid of a call
    const ComponentType* type = ComponentRegistry::Find(typeid(each));
    if (type && type->name == typeName) return component.get();
  }
  return nullptr;
}

// An unknown name throws before `layer` is written, so the object keeps its old layer.
void GameObject::SetLayer(std::string_view layerName) {
  int index = engine_internal::S().LayerIndex(layerName);
  if (index < 0)
    throw DataError("Unknown layer \"" + std::string(layerName) + "\" for " + Describe() +
                    "; the layers are listed in assets/project.json");
  layer = index;
}

std::string GameObject::LayerName() const {
  const auto& layers = engine_internal::S().layers;
  // An index outside the list is given as a number: with three layers, layer 7 yields "7".
  return layer >= 0 && layer < static_cast<int>(layers.size()) ? layers[static_cast<size_t>(layer)]
                                                                : std::to_string(layer);
}

std::string GameObject::Describe() const { return "GameObject '" + name + "'"; }

// Builds the same text as Describe, but in the caller's string, whose capacity is reused on
// repeated calls.
void GameObject::DescribeInto(std::string& out) const {
  out.assign("GameObject '").append(name).append("'");
}

// Finds the first match in visiting order; inactive objects do not count. Returns null when there
// is none.
GameObject* GameObject::FindWithTag(std::string_view t) {
  GameObject* found = nullptr;
  ForEachFindableObject([&](GameObject& o) {
    if (o.ActiveInHierarchy() && o.tag == t) found = &o;
    return found != nullptr;
  });
  return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view t) {
  std::vector<GameObject*> out;
  ForEachFindableObject([&](GameObject& o) {
    if (o.ActiveInHierarchy() && o.tag == t) out.push_back(&o);
    // Returning false keeps the visit going, so matches from all visited scenes are gathered.
    return false;
  });
  return out;
}

GameObject* GameObject::Find(std::string_view path) {
  // "Root/Child/Leaf" finds a top-level object by its first name and walks down.
  std::string_view head = path, rest;
  // "Root/Child/Leaf" splits into head "Root" and rest "Child/Leaf". A path without a slash leaves
  // `rest` empty and then matches an object at any depth, not just at the top.
  if (auto slash = path.find('/'); slash != std::string_view::npos) {
    head = path.substr(0, slash);
    rest = path.substr(slash + 1);
  }
  GameObject* found = nullptr;
  ForEachFindableObject([&](GameObject& o) {
    if (!o.ActiveInHierarchy() || o.name != head) return false;
    if (rest.empty()) {
      found = &o;
    } else if (!o.transform.Parent()) {
      // If this root lacks the child path, or its leaf is inactive, the search goes on with the
      // next top-level object of the same name.
      Transform* t = o.transform.Find(rest);
      if (t && t->gameObject.ActiveInHierarchy()) found = &t->gameObject;
    }
    return found != nullptr;
  });
  return found;
}

// ===================================================================================
// Instancing, keeping across loads, destroying
// ===================================================================================

GameObject& Instantiate(const Prefab& prefab, Vector3 position, Quaternion rotation, Transform* parent) {
  std::vector<GameObject*> created = DormantCopy(prefab, SceneManager::GetActiveScene());
  // Placed while still dormant; waking first would run Awake and OnEnable at the original's
  // position and without the parent.
  Place(*created.front(), parent, &position, &rotation);
  engine_detail::WakeObjects(created);
  return *created.front();
}

GameObject& Instantiate(const Prefab& prefab, Transform* parent) {
  std::vector<GameObject*> created = DormantCopy(prefab, SceneManager::GetActiveScene());
  // Null position and rotation keep the values that came with the copy.
  Place(*created.front(), parent, nullptr, nullptr);
  engine_detail::WakeObjects(created);
  return *created.front();
}

GameObject& Instantiate(const GameObject& original, Vector3 position, Quaternion rotation, Transform* parent) {
  std::vector<GameObject*> created = engine_internal::CopyObject(original, SceneManager::GetActiveScene());
  if (created.empty()) throw DataError("Instantiate: copying " + original.Describe() + " created no object");
  Place(*created.front(), parent, &position, &rotation);
  engine_detail::WakeObjects(created);
  return *created.front();
}

void DontDestroyOnLoad(GameObject& object) {
  World& st = S();
  GameObject& root = object.transform.Root().gameObject;  // only whole top-level objects move
  // Repeated calls for the same hierarchy do nothing.
  if (&root.GetScene() == st.keepScene.get()) return;
  engine_internal::MoveSubtreeToScene(root, *st.keepScene);
}

// Does not free anything itself: even with a zero or negative delay the object is only marked, and
// RunDestructions finishes the work.
void Destroy(GameObject& object, float delaySeconds) {
  World& st = S();
  if (delaySeconds > 0) {
    // The entry holds a Ref, so it simply becomes empty if the object goes earlier. Until the due
    // time the object is unmarked and works normally: at time 10 with a delay of 2.5 it is due at
    // 12.5.
    st.delayed.push_back({Ref<GameObject>(object), {}, Clock().time + delaySeconds});
    return;
  }
  engine_internal::MarkForDestroy(object);
}

void Destroy(Component& component, float delaySeconds) {
  // Checked before any delay is queued, so the mistake surfaces at the call. The object's
  // `transform` reference needs its Transform for as long as the object exists.
  if (&component == &component.transform)
    throw std::invalid_argument("Destroy: the Transform of " + component.gameObject.Describe() +
                                " cannot be destroyed on its own; destroy the GameObject instead");
  World& st = S();
  if (delaySeconds > 0) {
    st.delayed.push_back({{}, Ref<Component>(component), Clock().time + delaySeconds});
    return;
  }
  engine_internal::MarkForDestroy(component);
}

// ===================================================================================
// engine_detail: the hooks for loaders and modules
// ===================================================================================

namespace engine_detail {

// Returns the world's own list, not a copy: attaching a component or purging changes it under a
// caller that is looping over it.
const std::vector<Component*>& AllComponentsSnapshot() { return S().allComponents; }

GameObject& CreateDormantObject(std::string name, Scene& scene) {
  return GameObject::Internal::Create(std::move(name), scene, true);
}

void WakeObjects(const std::vector<GameObject*>& created) {
  // All flags are cleared before the first callback, so an Awake can already activate or sync
  // another object of the same batch.
  for (GameObject* o : created) GameObject::Internal::Dormant(*o) = false;
  for (GameObject* o : created) {
    // An Awake or OnEnable earlier in the batch may have killed this object.
    if (GameObject::Internal::Dead(*o)) continue;
    auto& components = GameObject::Internal::Components(*o);
    // By index: an Awake may add components (they wake by themselves).
    for (size_t i = 1; i < components.size(); ++i) engine_internal::SyncComponent(*components[i]);
  }
}

// Pushes a frame on the world's chain of running callbacks, which PurgeDead walks. The frame is a
// member of this mark, so marks must end in the reverse order of their creation. With no component
// or no world nothing is pushed.
CallbackMark::CallbackMark(const Component* component) : _world(component ? engine_internal::SOrNull() : nullptr) {
  if (!_world) return;
  _frame = {component, _world->running};
  _world->running = &_frame;
}

CallbackMark::~CallbackMark() {
  if (_world) _world->running = _frame.outer;
}

// The memory is gone on return. It must not be called for an object whose own callback is running,
// which PurgeDead asserts.
void DestroyImmediate(GameObject& object) {
  engine_internal::Kill(object);
  engine_internal::PurgeDead(true);
}

void DestroyImmediate(const std::vector<GameObject*>& objects) {
  // Goes backwards, so later entries die first. Memory is released only by the single purge below,
  // so an entry that already died with its parent is still readable and Kill skips it.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) engine_internal::Kill(**it);
  engine_internal::PurgeDead(true);
}

void ReportException(const Component* component, const char* callback, std::exception_ptr error) {
  engine_internal::Report(component, callback, std::move(error));
}

}  // namespace engine_detail

// ===================================================================================
// engine_internal: lifecycle
// ===================================================================================

namespace engine_internal {

// Computed afresh from the full state, so it can follow any change. Having woken is not enough:
// the component must also have started.
void RefreshRunnable(Component& c) {
  engine_internal::SetRunnable(c, c.Started() && c.Enabled() && !c.DestroyMarked() && !c.Dead() && c.gameObject.ActiveInHierarchy() &&
               !c.gameObject.IsDormant());
}

// Brings one component in line with its current state and may be called repeatedly. Awake and
// OnEnable of one component run back to back, so the first component's OnEnable comes before the
// second one's Awake.
void SyncComponent(Component& c) {
  if (&c == &c.transform) return;
  GameObject& o = c.gameObject;
  if (IsLive(c) && o.ActiveInHierarchy() && !c.Awoken()) {
    // Set before the call, so that an Awake which changes activity and leads back here does not
    // run twice.
    engine_internal::Book(c).awoken = true;
    // Queued before Awake runs, so components that this Awake adds line up behind it in the start
    // queue.
    S().pendingStart.push_back(&c);
    Call(c, "Awake", [&] { c.Awake(); });
  }
  // Awake may have changed anything: read the state afresh.
  const bool live = IsLive(c);
  // A disabled component on an active object still gets Awake but no OnEnable; that comes on a
  // later sync once it is enabled.
  const bool wantEnabled = live && c.Awoken() && o.ActiveInHierarchy() && c.Enabled();
  if (wantEnabled && !c.EnableNotified()) {
    engine_internal::Book(c).enableNotified = true;
    Call(c, "OnEnable", [&] { c.OnEnable(); });
  } else if (!wantEnabled && c.EnableNotified() && live) {
    // Reached only while the component is live. One that is marked for destruction gets its
    // OnDisable from DestructionCallbacks instead.
    engine_internal::Book(c).enableNotified = false;
    Call(c, "OnDisable", [&] { c.OnDisable(); });
  }
  // Only deactivating the object ends routines here; disabling just the component leaves them
  // alone.
  if (!o.ActiveInHierarchy()) EndRoutinesOf(c);
  RefreshRunnable(c);
}

void RefreshActivity(GameObject& root) {
  Transform* parent = root.transform.Parent();
  // A top-level object counts as having an active parent, so its own flag decides.
  const bool parentActive = parent ? parent->gameObject.ActiveInHierarchy() : true;
  ScratchList<GameObject*> changed;
  // The whole set of changes is recorded before any callback runs, because callbacks may rearrange
  // the hierarchy.
  CollectActivityChanges(root, parentActive, *changed);
  for (GameObject* o : *changed) {
    if (GameObject::Internal::Dead(*o)) continue;
    auto& components = GameObject::Internal::Components(*o);
    // By index, as a callback may add components and make the vector reallocate.
    for (size_t i = 1; i < components.size(); ++i) SyncComponent(*components[i]);
  }
}

// Marks the subtree at once, which hides it from lookups and stops its callbacks. OnDisable and
// OnDestroy wait until Kill takes it from the queue.
void MarkForDestroy(GameObject& o) {
  if (o.IsDestroyMarked() || GameObject::Internal::Dead(o)) return;
  ScratchList<GameObject*> subtree;
  CollectSubtree(o, *subtree);
  for (GameObject* each : *subtree) {
    GameObject::Internal::DestroyMarked(*each) = true;
    for (const auto& c : each->Components()) {
      engine_internal::Book(*c).destroyMarked = true;
      engine_internal::SetRunnable(*c, false);
      EndRoutinesOf(*c);  // a marked object gets no further callbacks, resumes included
    }
  }
  // Every marked object is queued, so that one moved out from under its marked parent
  // before the end of the frame still goes (Kill skips those already gone with a parent).
  auto& queue = S().destroyQueue;
  // A child marked earlier on its own is queued again here with its parent; the second Kill
  // returns at once because it is already dead.
  queue.insert(queue.end(), subtree->begin(), subtree->end());
}

// Same deferral for a single component; its object and the other components stay.
void MarkForDestroy(Component& c) {
  if (c.DestroyMarked() || c.Dead()) return;
  engine_internal::Book(c).destroyMarked = true;
  engine_internal::SetRunnable(c, false);
  EndRoutinesOf(c);
  S().componentDestroyQueue.push_back(&c);
}

void Kill(GameObject& root) {
  if (GameObject::Internal::Dead(root)) return;
  World& st = S();
  // Unlinked before any callback, so a live parent no longer lists the dying object among its
  // children.
  root.transform.DetachFromParentForDestruction();
  ScratchList<GameObject*> subtree, dying;
  // Callbacks may add children to a dying object; go round until none is left unvisited.
  for (bool again = true; again;) {
    again = false;
    subtree->clear();
    CollectSubtree(root, *subtree);
    for (GameObject* o : *subtree) {
      // The whole subtree is marked before the first callback, so nothing in it can wake or be
      // found by lookups while its neighbours are being torn down.
      GameObject::Internal::DestroyMarked(*o) = true;
      for (const auto& c : o->Components()) {
        engine_internal::Book(*c).destroyMarked = true;
        engine_internal::SetRunnable(*c, false);
      }
    }
    for (GameObject* o : *subtree) {
      if (GameObject::Internal::Dead(*o)) continue;
      GameObject::Internal::Dead(*o) = true;  // from here its callbacks run, and no more
      dying->push_back(o);
      again = true;
      auto& components = GameObject::Internal::Components(*o);
      // By index, since a callback may attach components. Those inherit the mark, never wake and
      // so get no OnDestroy.
      for (size_t i = 0; i < components.size(); ++i) DestructionCallbacks(*components[i]);
    }
  }
  // Components are declared dead only after the callbacks of the whole tree have run, so no
  // callback meets a half-dead neighbour. The memory stays until PurgeDead.
  for (GameObject* o : *dying) {
    // One that a callback moved under a live object must not stay its child once freed.
    if (Transform* parent = o->transform.Parent(); parent && !GameObject::Internal::Dead(parent->gameObject))
      o->transform.DetachFromParentForDestruction();
    for (const auto& c : o->Components()) {
      engine_internal::Book(*c).dead = true;
      EngineObjectAccess::MarkDead(*c);
      st.deadComponents.push_back(c.get());
    }
    EngineObjectAccess::MarkDead(*o);
    st.deadObjects.push_back(o);
  }
  st.somethingDied = true;
}

void Kill(Component& c) {
  // The components of a dead object were already handled along with it, so queue entries for them
  // are ignored.
  if (c.Dead() || GameObject::Internal::Dead(c.gameObject)) return;
  DestructionCallbacks(c);
  engine_internal::Book(c).dead = true;
  EngineObjectAccess::MarkDead(c);
  World& st = S();
  st.deadComponents.push_back(&c);
  // Tells PurgeDead which live object still owns a dead component.
  st.partlyDead.push_back(&c.gameObject);
  st.somethingDied = true;
}

// Takes everything that died out of the world's lists and then frees it. `immediate` means a
// dispatch loop may be under way, so the dispatch lists get holes instead of being shortened.
void PurgeDead(bool immediate) {
  World& st = S();
  if (!st.somethingDied) return;
  TALLY_ASSERT(immediate || st.dispatching == 0, "components taken out of the dispatch lists during a dispatch");
  // Freed at once, a component whose callback is on the stack would be used after its
  // memory went; Destroy() defers to the end of the frame for that.
  for (const engine_detail::RunningCallback* r = st.running; r; r = r->outer)
    TALLY_ASSERT(!r->component->Dead(), "a component freed at once while its own callback runs");
  st.somethingDied = false;
  auto dead = [](Component* c) { return c->Dead(); };
  for (Component* c : st.deadComponents) st.typed.NoteDead(*c);
  st.allComponents.erase(std::remove_if(st.allComponents.begin(), st.allComponents.end(), dead), st.allComponents.end());
  st.typed.Purge();
  for (auto* list : {&st.fixedList, &st.updateList, &st.lateList, &st.guiList, &st.pendingStart, &st.startBatch})
    Prune(*list, dead, immediate);
  // Records that the lists may contain nulls until a compacting purge has run.
  if (immediate) st.listsHaveHoles = true;

  // Dead objects leave the scenes they were in, their components with them.
  auto& deadObjects = st.deadObjects;
  // Sorted by address for the binary searches below.
  std::sort(deadObjects.begin(), deadObjects.end());
  auto sweep = [&](Scene& scene) {
    if (std::none_of(deadObjects.begin(), deadObjects.end(),
                     [&](GameObject* o) { return GameObject::Internal::SceneOf(*o) == &scene; }))
      return;
    auto& objects = Scene::Internal::Objects(scene);
    // Moving the owners out leaves nulls, which the next line removes. The graveyard keeps the
    // memory alive, because the sweep of the next scene and the loop over `partlyDead` still read
    // the dead objects.
    for (auto& o : objects)
      if (std::binary_search(deadObjects.begin(), deadObjects.end(), o.get())) st.graveyard.push_back(std::move(o));
    objects.erase(std::remove(objects.begin(), objects.end(), nullptr), objects.end());
  };
  for (const auto& s : st.scenes) sweep(*s);
  if (st.keepScene) sweep(*st.keepScene);
  // Live objects that lost a component (one that died since goes whole, above).
  for (GameObject* o : st.partlyDead) {
    if (GameObject::Internal::Dead(*o)) continue;
    auto& components = GameObject::Internal::Components(*o);
    auto firstDead = std::find_if(components.begin(), components.end(), [](auto& c) { return c && c->Dead(); });
    // An object can be listed several times when it lost several components; the first visit
    // removes them all and later ones stop here.
    if (firstDead == components.end()) continue;
    for (auto it = firstDead; it != components.end(); ++it)
      if (*it && (*it)->Dead()) st.graveyard.push_back(std::move(*it));
    components.erase(std::remove(components.begin(), components.end(), nullptr), components.end());
  }
  st.deadComponents.clear();
  deadObjects.clear();
  st.partlyDead.clear();
  // Free last, parents' memory and children's together, after no list points at them.
  st.graveyard.clear();
}

// Turns expired delays into marks, then kills everything queued and frees it. It must run outside
// any dispatch, since the purge shortens the dispatch lists.
void RunDestructions() {
  World& st = S();
  if (!st.delayed.empty()) {
    const double now = Clock().time;
    size_t keep = 0;
    for (size_t i = 0; i < st.delayed.size(); ++i) {
      World::Delayed& d = st.delayed[i];
      if (!d.object && !d.component) continue;  // already gone some other way
      // The small tolerance absorbs rounding: something due at 12.5 already goes at 12.499995.
      if (now + 1e-5 >= d.due) {
        if (GameObject* o = d.object.Get())
          MarkForDestroy(*o);
        else if (Component* c = d.component.Get())
          MarkForDestroy(*c);
        continue;
      }
      // Closes gaps in place: if entry 1 of four is due, entries 2 and 3 move to 1 and 2 and the
      // list shrinks to three. The test avoids moving an entry onto itself.
      if (keep != i) st.delayed[keep] = std::move(d);
      ++keep;
    }
    st.delayed.resize(keep);
  }
  // Walks by index because the callbacks run by Kill may call Destroy and append to either queue.
  // The outer loop repeats until both are used up, so those additions die in this same pass.
  size_t oi = 0, ci = 0;
  while (oi < st.destroyQueue.size() || ci < st.componentDestroyQueue.size()) {
    while (oi < st.destroyQueue.size()) Kill(*st.destroyQueue[oi++]);
    while (ci < st.componentDestroyQueue.size()) Kill(*st.componentDestroyQueue[ci++]);
  }
  st.destroyQueue.clear();
  st.componentDestroyQueue.clear();
  PurgeDead(false);
}

// Transfers ownership only; no callbacks run and the parent links stay as they are.
void MoveSubtreeToScene(GameObject& root, Scene& scene) {
  std::vector<GameObject*> subtree;
  CollectSubtree(root, subtree);
  for (GameObject* o : subtree) {
    Scene*& from = GameObject::Internal::SceneOf(*o);
    if (from == &scene) continue;
    auto& src = Scene::Internal::Objects(*from);
    auto it = std::find_if(src.begin(), src.end(), [&](auto& p) { return p.get() == o; });
    // Ownership is taken out before the slot is erased; erasing first would free the object.
    std::unique_ptr<GameObject> owned = std::move(*it);
    src.erase(it);
    auto& dst = Scene::Internal::Objects(scene);
    // Keeps the target in creation order: an object numbered 11 moved into 4, 9, 15 lands between
    // 9 and 15.
    auto at = std::upper_bound(dst.begin(), dst.end(), o->CreationIndex(),
                               [](long long index, const auto& p) { return index < p->CreationIndex(); });
    dst.insert(at, std::move(owned));
    from = &scene;
  }
}

}  // namespace engine_internal

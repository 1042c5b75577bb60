// Components: binding to the owner at construction, the enabled flag and starting routines.
#include "platform/core/Component.h"

#include "platform/core/World.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

#include <stdexcept>

namespace {
// The object whose AddComponent is constructing a component right now. Components are
// built by the object (never by hand), so the base constructor finds its owner here.
thread_local GameObject* t_constructingOwner = nullptr;

GameObject& ConstructingOwner() {
  if (!t_constructingOwner)
    throw std::logic_error("A component was constructed outside AddComponent; create components with "
                           "gameObject.AddComponent<T>() or from a scene file");
  return *t_constructingOwner;
}
}  // namespace

namespace engine_detail {
ConstructionScope::ConstructionScope(GameObject& owner) : previous(t_constructingOwner) {
  t_constructingOwner = &owner;
}
ConstructionScope::~ConstructionScope() { t_constructingOwner = previous; }
}  // namespace engine_detail

Component::Component() : gameObject(ConstructingOwner()), transform(gameObject.transform) {
  // A component that itself adds components in its constructor must not hand them its
  // own scope: the scope is per AddComponent call, restored by its destructor.
}

Component::Component(GameObject& owner, Transform& self) : gameObject(owner), transform(self) {}

Component::~Component() = default;

void Component::SetEnabled(bool enabled) {
  if (_enabled == enabled) return;
  _enabled = enabled;
  if (engine_internal::SOrNull()) engine_internal::SyncComponent(*this);
}

bool Component::IsActiveAndEnabled() const {
  return _enabled && !_book.destroyMarked && gameObject.ActiveInHierarchy() && !gameObject.IsDormant();
}

RoutineHandle Component::StartRoutine(Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) throw std::logic_error("StartRoutine on " + Describe() + ": the routine was already started or moved from");
  if (!gameObject.ActiveInHierarchy()) {
    h.destroy();
    throw std::logic_error("StartRoutine on " + Describe() + ": the object '" + gameObject.name +
                           "' is inactive, and routines run only on active objects");
  }
  World& world = engine_internal::S();
  RoutineState* s = &world.routineStates->Take();
  s->handle = h;
  s->owner = this;
  s->world = &world;
  h.promise().state = s;
  s->earlier = _book.routines;
  if (s->earlier) s->earlier->later = s;
  _book.routines = s;
  // Made before the first stretch, which may end the routine and free the slot.
  RoutineHandle handle(world.routineStates, *s);

  s->resuming = true;
  h.resume();
  s->resuming = false;
  // Started on a component that is going (from its OnDisable or OnDestroy, say): it had its
  // first stretch, but it must not outlive the component.
  if (h.done() || s->stopRequested || _book.destroyMarked) {
    std::exception_ptr error = h.done() ? h.promise().error : nullptr;
    Component* owner = s->owner;
    s->stopRequested = false;
    engine_internal::EndRoutine(s);
    if (error) engine_internal::Report(owner, "a routine", error);
  }
  return handle;
}

void Component::StopAllRoutines() { engine_internal::EndRoutinesOf(*this); }

std::string Component::TypeName() const {
  if (const ComponentType* t = ComponentRegistry::Find(typeid(*this))) return t->name;
  return DemangledTypeName(typeid(*this).name());
}

std::string Component::Describe() const { return TypeName() + " on '" + gameObject.name + "'"; }

void Component::DescribeInto(std::string& out) const {
  if (const ComponentType* t = ComponentRegistry::Find(typeid(*this)))
    out.assign(t->name);
  else
    out.assign(DemangledTypeName(typeid(*this).name()));
  out.append(" on '").append(gameObject.name).append("'");
}

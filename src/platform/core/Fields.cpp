// Button actions: an ActionRef names a component and a method registered for its type.
#include "platform/core/Fields.h"

#include "platform/core/Component.h"

#include <cmath>
#include <cstdio>
#include <string>

// The target is resolved first, then the action is looked up under the name of its concrete type.
// Exceptions thrown by the action itself are not caught here and reach the caller.
void ActionRef::Invoke() const {
  Component* component = target.Get();
  if (!component) {
    // The life record outlasts its object, so an action whose target was destroyed can be told
    // from one that never had a target.
    if (target.LifeRecordOrNull())
      throw MissingReferenceError("Missing reference: the target of action '" + method + "' (" +
                                  target.LifeRecordOrNull()->description + ") has been destroyed");
    throw MissingReferenceError("Missing reference: action '" + method + "' has no target component");
  }
  const ComponentType* type = ComponentRegistry::Find(typeid(*component));
  const std::string typeName = type ? type->name : DemangledTypeName(typeid(*component).name());
  const auto* action = ComponentRegistry::FindAction(typeName, method);
  if (!action)
    throw MissingReferenceError("Missing reference: " + typeName + " has no registered action '" + method + "' (" +
                                component->Describe() + ")");
  (*action)(*component);
}

void FieldVisitor::Refuse(const char* name, const std::string& message) {
  throw DataError(std::string("field \"") + (name ? name : "") + "\": " + message);
}

namespace {
std::string Shown(float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
  return buffer;
}
}  // namespace

void CheckExtent(FieldVisitor& v, const char* name, float value) {
  // 10000 and -10000 pass, 10000.5 is refused. NaN fails the <= test as well, so it is refused
  // too. Dumps return early and may show any value.
  if (!v.IsLoading() || std::fabs(value) <= kMaxWorldExtent) return;
  v.Refuse(name, Shown(value) + " is beyond the largest size or scale a file may give (" + Shown(kMaxWorldExtent) +
                     ")");
}

void CheckExtent(FieldVisitor& v, const char* name, const Vector3& value) {
  if (!v.IsLoading()) return;
  // The negated <= also catches NaN, which a plain > would let through. One bad axis refuses the
  // field, and the message shows the whole vector.
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(value[i]) <= kMaxWorldExtent))
      v.Refuse(name, "[" + Shown(value.x) + ", " + Shown(value.y) + ", " + Shown(value.z) +
                         "] is beyond the largest size or scale a file may give (" + Shown(kMaxWorldExtent) +
                         " on each axis)");
}

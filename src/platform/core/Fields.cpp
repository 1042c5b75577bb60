// Button actions: an ActionRef names a component and a method registered for its type.
#include "platform/core/Fields.h"

#include "platform/core/Component.h"

void ActionRef::Invoke() const {
  Component* component = target.Get();
  if (!component) {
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

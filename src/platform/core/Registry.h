// Registration of component types and button actions (REGISTER_COMPONENT, REGISTER_ACTION).
// Include this in the .cpp that registers a component; headers need only Fields.h.
#pragma once

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"

template <class T> bool ComponentRegistry::Register(const char* name) {
  static_assert(std::is_base_of_v<Component, T>, "REGISTER_COMPONENT: T must derive from Component");
  Add(name, typeid(T), [](GameObject& owner) -> Component& { return owner.AddComponentDormant<T>(); });
  return true;
}

template <class T>
bool ComponentRegistry::RegisterAction(const char* typeName, const char* action, void (T::*method)()) {
  ComponentType* type = FindMutable(typeName);
  if (!type) {
    // Registration order across files is unspecified; make the entry now, Register fills it.
    Add(typeName, typeid(T), [](GameObject& owner) -> Component& { return owner.AddComponentDormant<T>(); });
    type = FindMutable(typeName);
  }
  type->actions.emplace_back(action, [method](Component& c) { (static_cast<T&>(c).*method)(); });
  return true;
}

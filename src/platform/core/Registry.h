// Registration of component types and button actions. Each folder names its types in one
// register function (RegisterSnakeTypes, ...); headers need only Fields.h.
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
    // An action may be named before its type; make the entry now, Register fills it.
    Add(typeName, typeid(T), [](GameObject& owner) -> Component& { return owner.AddComponentDormant<T>(); });
    type = FindMutable(typeName);
  }
  // The folders' register functions may run more than once (every engine, every tool).
  for (const auto& known : type->actions)
    if (known.first == action) return true;
  type->actions.emplace_back(action, [method](Component& c) { (static_cast<T&>(c).*method)(); });
  return true;
}

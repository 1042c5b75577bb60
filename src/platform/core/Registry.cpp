// The component type registry: which C++ type a scene file's type name makes. Types are
// code, the same for every engine in the process, so this table is process-wide; the
// storage keeps stable addresses (a deque) because lookups hand out pointers.
#include "platform/core/Registry.h"

#include <deque>
#include <typeindex>
#include <unordered_map>

namespace {
std::deque<ComponentType>& Types() {
  static std::deque<ComponentType> types;
  return types;
}
}  // namespace

ComponentType& ComponentRegistry::Add(std::string name, const std::type_info& type,
                                      std::function<Component&(GameObject&)> addDormant) {
  // An action may have been registered first; it made the entry, and this fills it.
  if (ComponentType* existing = FindMutable(name)) {
    existing->type = &type;
    existing->addDormant = std::move(addDormant);
    return *existing;
  }
  ComponentType& entry = Types().emplace_back();
  entry.name = std::move(name);
  entry.type = &type;
  entry.addDormant = std::move(addDormant);
  return entry;
}

ComponentType* ComponentRegistry::FindMutable(std::string_view name) {
  for (ComponentType& t : Types())
    if (t.name == name) return &t;
  return nullptr;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) { return FindMutable(name); }

const ComponentType* ComponentRegistry::Find(const std::type_info& type) {
  // Copies and messages ask by C++ type for every component; comparing type names entry
  // by entry was a quarter of a copy's time. Found entries are kept (entries never move:
  // the storage is a deque); a miss is looked up afresh, as registration may come later.
  static std::unordered_map<std::type_index, const ComponentType*> found;
  if (auto it = found.find(std::type_index(type)); it != found.end()) return it->second;
  for (const ComponentType& t : Types())
    if (t.type && *t.type == type) {
      found.emplace(std::type_index(type), &t);
      return &t;
    }
  return nullptr;
}

const std::function<void(Component&)>* ComponentRegistry::FindAction(std::string_view typeName,
                                                                     std::string_view action) {
  const ComponentType* type = Find(typeName);
  if (!type) return nullptr;
  for (const auto& [name, fn] : type->actions)
    if (name == action) return &fn;
  return nullptr;
}

std::vector<const ComponentType*> ComponentRegistry::All() {
  std::vector<const ComponentType*> out;
  for (const ComponentType& t : Types()) out.push_back(&t);
  return out;
}

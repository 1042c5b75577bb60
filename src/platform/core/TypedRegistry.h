// The typed registry: every live component listed under its concrete type as it comes and
// goes, so that lookups by type (FindObjectsOfType, GetComponent, the renderer's draw
// list) cost in proportion to what they find, not to the scene. Which concrete types are
// a T is decided once per pair of types, from any instance, and kept for the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <type_traits>
#include <vector>

class Component;

namespace typed_registry {

/// The process-wide number of a concrete component type (0, 1, 2, ... as types are met).
int SlotOf(const std::type_info& type);
/// How many concrete types have been met so far.
int SlotCount();

/// The components of one concrete type in the running engine, in creation order; dead
/// ones stay until the end-of-frame purge (callers skip `destroyMarked`).
const std::vector<Component*>& ListOf(int slot);

/// What one query type T knows about the concrete types: is each one a T?
class Match {
 public:
  using Test = bool (*)(const Component&);
  explicit Match(Test test);
  /// Is a component of this concrete slot a T? `sample` is one such component.
  bool Is(int slot, const Component& sample) {
    if (slot < 0) return _test(sample);
    if (static_cast<std::size_t>(slot) < _state.size() && _state[static_cast<std::size_t>(slot)] != 0)
      return _state[static_cast<std::size_t>(slot)] > 0;
    return Decide(slot, sample);
  }
  /// The slots known to be a T, after deciding every slot met since the last call.
  const std::vector<int>& Slots();

 private:
  bool Decide(int slot, const Component& sample);
  Test _test;
  std::vector<signed char> _state;  // per slot: 0 not yet known, 1 a T, -1 not a T
  std::vector<int> _slots;          // those that are a T
  std::vector<int> _pending;        // met, but no instance seen to decide by yet
  int _seen = 0;                    // slots looked at
  std::uint64_t _firstsSeen = 0;    // the registry's count of first components at the last look
  const struct Lists* _listsSeen = nullptr;  // the engine's lists at the last look
};

template <class T> Match& MatchOf() {
  static Match match([](const Component& c) -> bool { return dynamic_cast<const T*>(&c) != nullptr; });
  return match;
}

template <class T> T* Cast(Component* c) {
  if constexpr (std::is_base_of_v<Component, T>)
    return static_cast<T*>(c);
  else
    return dynamic_cast<T*>(c);
}

// Helpers of Visit.
long long CreationIndexOf(const Component& c);
void SortByCreation(std::vector<Component*>& list);

/// Calls f(T*) for every registered component that is a T, in creation order (dead and
/// marked ones included: callers filter), until f returns true. Allocates nothing while
/// at most 16 concrete types are a T.
template <class T, class F> void Visit(F&& f) {
  const std::vector<int>& slots = MatchOf<T>().Slots();
  if (slots.size() == 1) {
    for (Component* c : ListOf(slots[0]))
      if (f(Cast<T>(c))) return;
    return;
  }
  // Several concrete types: merge their lists by creation order.
  constexpr std::size_t kMost = 16;
  if (slots.size() > kMost) {
    std::vector<Component*> gathered;
    for (int slot : slots)
      for (Component* c : ListOf(slot)) gathered.push_back(c);
    SortByCreation(gathered);
    for (Component* c : gathered)
      if (f(Cast<T>(c))) return;
    return;
  }
  const std::vector<Component*>* lists[kMost];
  std::size_t at[kMost] = {};
  const std::size_t count = slots.size();
  for (std::size_t i = 0; i < count; ++i) lists[i] = &ListOf(slots[i]);
  for (;;) {
    std::size_t best = count;
    long long bestIndex = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (at[i] == lists[i]->size()) continue;
      const long long index = CreationIndexOf(*(*lists[i])[at[i]]);
      if (best == count || index < bestIndex) {
        best = i;
        bestIndex = index;
      }
    }
    if (best == count) return;
    if (f(Cast<T>((*lists[best])[at[best]++]))) return;
  }
}

/// How many registered components are a T, dead and marked ones included: room enough
/// for any list of them.
template <class T> std::size_t CountOf() {
  std::size_t count = 0;
  for (int slot : MatchOf<T>().Slots()) count += ListOf(slot).size();
  return count;
}

/// Calls f(T*) for every registered component that is a T, in creation order.
template <class T, class F> void ForEach(F&& f) {
  Visit<T>([&](T* t) {
    f(t);
    return false;
  });
}

/// Is `c` (of concrete slot `slot`) a T? One table look-up once the pair of types is known.
template <class T> bool Is(const Component& c, int slot) { return MatchOf<T>().Is(slot, c); }

// --- the engine's side ---------------------------------------------------------------------

/// The lists of one engine: made with it, emptied at its end.
struct Lists {
  std::vector<std::vector<Component*>> bySlot;
  std::vector<int> withDead;  // slots whose lists hold a component marked dead
  /// Lists a new component under its concrete type (and sets its typeSlot).
  void Add(Component& c);
  /// Notes that a component of this list is dead (the engine's purge calls it).
  void NoteDead(const Component& c);
  /// Drops the dead components from the lists noted.
  void Purge();
};
/// The current engine's lists (null without one).
Lists* Current();

}  // namespace typed_registry

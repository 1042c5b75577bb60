// The typed registry's process-wide type numbers, the per-type answers of each query type,
// and the running engine's lists.
#include "platform/core/TypedRegistry.h"

#include "platform/base/Context.h"
#include "platform/core/Component.h"
#include "platform/core/World.h"

#include <algorithm>
#include <typeindex>
#include <unordered_map>

namespace typed_registry {

namespace {
struct Types {
  std::unordered_map<std::type_index, int> slots;
  int count = 0;
};
Types& AllTypes() {
  static Types types;
  return types;
}
Lists* CurrentLists() {
  const EngineContext* c = CurrentContext();
  return c ? c->typed : nullptr;
}
// Process-wide on purpose: Match keeps facts about types, which are the process's.
std::uint64_t g_firsts = 0;  // how many times a list went from empty to holding one
const std::vector<Component*> kNone;
}  // namespace

int SlotOf(const std::type_info& type) {
  Types& t = AllTypes();
  auto [it, added] = t.slots.try_emplace(std::type_index(type), t.count);
  if (added) ++t.count;
  return it->second;
}

int SlotCount() { return AllTypes().count; }

const std::vector<Component*>& ListOf(int slot) {
  const Lists* lists = CurrentLists();
  if (!lists || slot < 0 || static_cast<std::size_t>(slot) >= lists->bySlot.size()) return kNone;
  return lists->bySlot[static_cast<std::size_t>(slot)];
}

Match::Match(Test test) : _test(test) {
  // Room for as many component types as a game has, taken when the query type is first
  // asked for: a type met later in play (a level's first boss, say) is then decided
  // without growing these in the middle of a frame.
  _state.reserve(256);
  _pending.reserve(256);
  _slots.reserve(64);
}

const std::vector<int>& Match::Slots() {
  const int total = SlotCount();
  const bool met = _seen < total;
  for (; _seen < total; ++_seen) _pending.push_back(_seen);
  // Types met in an earlier engine and without an instance in this one stay pending; they
  // are looked at again only once some list has gained its first component.
  // Another engine's lists may hold what this one's lack.
  const Lists* lists = CurrentLists();
  if (!_pending.empty() && (met || _firstsSeen != g_firsts || _listsSeen != lists)) {
    _firstsSeen = g_firsts;
    _listsSeen = lists;
    // A type is decided from its first instance; one with none yet waits for the next call.
    std::size_t kept = 0;
    for (int slot : _pending) {
      if (static_cast<std::size_t>(slot) < _state.size() && _state[static_cast<std::size_t>(slot)] != 0) continue;
      const std::vector<Component*>& list = ListOf(slot);
      if (list.empty()) {
        _pending[kept++] = slot;
        continue;
      }
      Decide(slot, *list.front());
    }
    _pending.resize(kept);
  }
  return _slots;
}

bool Match::Decide(int slot, const Component& sample) {
  const auto at = static_cast<std::size_t>(slot);
  if (_state.size() <= at) _state.resize(at + 1, 0);
  if (_state[at] != 0) return _state[at] > 0;
  const bool is = _test(sample);
  _state[at] = is ? 1 : -1;
  if (is) _slots.push_back(slot);
  return is;
}

long long CreationIndexOf(const Component& c) { return c.CreationIndex(); }

void SortByCreation(std::vector<Component*>& list) {
  std::sort(list.begin(), list.end(), [](const Component* a, const Component* b) {
    return a->CreationIndex() < b->CreationIndex();
  });
}

void Lists::Add(Component& c) {
  const int slot = SlotOf(typeid(c));
  engine_internal::Book(c).typeSlot = slot;
  if (bySlot.size() <= static_cast<std::size_t>(slot)) bySlot.resize(static_cast<std::size_t>(slot) + 1);
  auto& list = bySlot[static_cast<std::size_t>(slot)];
  if (list.empty()) ++g_firsts;
  list.push_back(&c);
}

void Lists::NoteDead(const Component& c) {
  if (c.TypeSlot() < 0) return;
  if (std::find(withDead.begin(), withDead.end(), c.TypeSlot()) == withDead.end()) withDead.push_back(c.TypeSlot());
}

void Lists::Purge() {
  for (int slot : withDead) {
    auto& list = bySlot[static_cast<std::size_t>(slot)];
    list.erase(std::remove_if(list.begin(), list.end(), [](const Component* c) { return c->Dead(); }), list.end());
  }
  withDead.clear();
}

Lists* Current() { return CurrentLists(); }

}  // namespace typed_registry

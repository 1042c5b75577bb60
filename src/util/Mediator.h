// A publish-and-subscribe hub keyed by the exact type of a command: publishers hand it a
// command, every callback subscribed to that type receives it, in subscription order.
// There is no matching by base type. Each engine has its own hub (a slot of its context):
// what one run subscribed is never heard in another. Main thread only; no locks.
#pragma once

#include "util/ICommand.h"
#include "util/MediatorCallback.h"

#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

class Mediator {
 public:
  /// Adds `callback` (last) to the subscribers of T. The same callback may be subscribed
  /// more than once and is then called once per subscription. A null callback throws
  /// std::invalid_argument naming "callback". A subscription bound to an object (Bind, or
  /// the owner constructor) ends with that object: it is never called once the object has
  /// been destroyed, and it is dropped at the next look at T's subscribers.
  template <class T>
  static void Subscribe(const MediatorCallback<T>& callback) {
    static_assert(std::is_base_of_v<ICommand, T>, "Mediator: T must implement ICommand");
    if (!callback) throw std::invalid_argument("Mediator::Subscribe: callback must not be null (parameter 'callback')");
    auto& map = Subscribers();
    auto& slot = map[std::type_index(typeid(T))];
    auto list = std::make_shared<List<T>>();
    if (slot)
      for (const auto& existing : *std::static_pointer_cast<const List<T>>(slot))
        if (!existing.Ended()) list->push_back(existing);
    list->push_back(callback);
    slot = std::move(list);
  }

  /// Removes the last subscription of `callback` to T; the entry for T goes when nothing
  /// is left. A callback that is not subscribed, or a type without subscribers, is left
  /// as it is. A null callback throws std::invalid_argument naming "callback".
  template <class T>
  static void DeleteSubscriber(const MediatorCallback<T>& callback) {
    static_assert(std::is_base_of_v<ICommand, T>, "Mediator: T must implement ICommand");
    if (!callback)
      throw std::invalid_argument("Mediator::DeleteSubscriber: callback must not be null (parameter 'callback')");
    auto& map = Subscribers();
    auto found = Prune<T>(map);
    if (found == map.end()) return;
    const auto& current = *std::static_pointer_cast<const List<T>>(found->second);
    for (std::size_t i = current.size(); i-- > 0;) {
      if (!(current[i] == callback)) continue;
      if (current.size() == 1) {
        map.erase(found);
        return;
      }
      auto list = std::make_shared<List<T>>(current);
      list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
      found->second = std::move(list);
      return;
    }
  }

  /// Hands `command` to every live subscriber of T, in subscription order, before
  /// returning. Subscribing or deleting during a publish takes effect from the next one:
  /// the subscribers are those at the moment Publish was called.
  template <class T>
  static void Publish(const T& command) {
    static_assert(std::is_base_of_v<ICommand, T>, "Mediator: T must implement ICommand");
    auto* hub = SubscribersOrNull();
    if (!hub) return;  // no engine, no subscribers
    auto& map = *hub;
    auto found = Prune<T>(map);
    if (found == map.end()) return;
    // Holding the list keeps it alive even if a subscriber replaces the entry meanwhile.
    const auto snapshot = std::static_pointer_cast<const List<T>>(found->second);
    for (const auto& callback : *snapshot) callback(command);
  }

  /// Subscriptions of T that have not ended; 0 when T has no entry.
  template <class T>
  static int SubscriberCount() {
    auto& map = Subscribers();
    auto found = Prune<T>(map);
    return found == map.end() ? 0 : static_cast<int>(std::static_pointer_cast<const List<T>>(found->second)->size());
  }
  /// Whether T has an entry (at least one subscription that has not ended).
  template <class T>
  static bool HasEntry() {
    auto& map = Subscribers();
    return Prune<T>(map) != map.end();
  }

 private:
  template <class T>
  using List = std::vector<MediatorCallback<T>>;
  // Each value is a shared_ptr<const List<T>> of its key's T, replaced (never changed in
  // place) on every change so that a publish in progress keeps its own list.
  using Map = std::unordered_map<std::type_index, std::shared_ptr<const void>>;
  /// The current engine's hub; throws std::logic_error when no engine is current.
  static Map& Subscribers();
  static Map* SubscribersOrNull();

  /// Drops T's subscriptions whose object has gone (the entry too when none is left);
  /// returns T's entry or end.
  template <class T>
  static typename Map::iterator Prune(Map& map) {
    auto found = map.find(std::type_index(typeid(T)));
    if (found == map.end()) return found;
    const auto& current = *std::static_pointer_cast<const List<T>>(found->second);
    bool anyEnded = false;
    for (const auto& callback : current) anyEnded = anyEnded || callback.Ended();
    if (!anyEnded) return found;
    auto kept = std::make_shared<List<T>>();
    for (const auto& callback : current)
      if (!callback.Ended()) kept->push_back(callback);
    if (kept->empty()) {
      map.erase(found);
      return map.end();
    }
    found->second = std::move(kept);
    return found;
  }
};

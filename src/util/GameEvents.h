// What gameplay tells the layers that show and sound it (feedback, praise, sounds): the
// moment food is eaten, parts merge, a key is taken, a gate opens, the snake dies, the
// level is won or lost. Gameplay raises an event and does not know who hears it, so the
// folders that play it sit above gameplay, not beside it.
//
// Listeners are code, the same for every engine: a folder adds its listeners once, from
// its register function, and whatever a listener changes lives in the running engine.
#pragma once

#include "platform/base/Math.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace game_events {

struct FoodEaten {
  int digit = 0;
  Vector3 where{0, 0, 0};  ///< world position of the eaten food
};
struct Merged {};
struct SnakeDied {};
/// A robber was hit: the hit points it lost (no more than it had), where its head is, and
/// whether the hit felled it.
struct RobberHit {
  float lost = 0;
  Vector3 where{0, 0, 0};
  bool felled = false;
};
/// What killed the snake, raised just before its death: a wallet worth `wallet` against a
/// head of `head`, or (wallet 0) a robber that reached it.
struct KilledBy {
  int wallet = 0;
  int head = 0;
};
struct KeyTaken {};
/// A diamond was picked up at `where` (world).
struct DiamondTaken {
  Vector3 where{0, 0, 0};
};
/// The road's entry took the tail: where its parts stood as they were hidden (world).
struct TailTaken {
  std::vector<Vector3> parts;
};
/// The head reached the finish at `where` (world), before it is parked.
struct FinishReached {
  Vector3 where{0, 0, 0};
};
/// A level came into play (not a restart of the same level).
struct LevelStarted {
  int level = 0;
};
struct GateOpened {};
struct LevelWon {};
struct LevelFailed {};

}  // namespace game_events

template <class E>
class GameEvent {
 public:
  using Listener = void (*)(const E&);
  /// Adds a listener; adding the same one again changes nothing.
  static void Listen(Listener listener) {
    if (std::find(Listeners().begin(), Listeners().end(), listener) == Listeners().end())
      Listeners().push_back(listener);
  }
  /// Calls every listener, in the order they were added, before returning.
  static void Raise(const E& event = {}) {
    for (Listener listener : Listeners()) listener(event);
  }

 private:
  static std::vector<Listener>& Listeners() {
    static std::vector<Listener> listeners;
    return listeners;
  }
};

// The one-per-scene component that the rest of the game reaches as `T::Instance()` (the
// game monitor, the UI controller, the level loop, ...). The instance is a weak handle,
// so it tests false once its object is destroyed, whatever the scene changes were. Each
// engine keeps its own instance (in a slot of its context): with no engine current there
// is none.
//
//   class GameMonitor : public Component, public SceneSingleton<GameMonitor> { ... };
//   void GameMonitor::Awake() { if (!ClaimInstance()) return; ... }   // a duplicate is going
//   void GameMonitor::OnDestroy() { ReleaseInstance(); }
#pragma once

#include "platform/base/Context.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

#include <string>
#include <typeinfo>

/// What a second copy does when it wakes while one is the instance.
enum class SingletonRule {
  /// The first stays: the newcomer destroys its whole object (at the end of the frame).
  FirstStays,
  /// The first stays; the newcomer only stands aside and leaves its object to whoever owns
  /// it (a component that shares its object with a FirstStays singleton).
  FirstStaysObjectKept,
  /// The newest takes over (while one level replaces another both exist for a frame, and
  /// the incoming one is the one that counts); the older one is left alone.
  NewestWins,
};

template <class T, SingletonRule Rule = SingletonRule::FirstStays>
class SceneSingleton {
 public:
  /// The instance. Throws MissingReferenceError naming the type when none is loaded (or
  /// it has been destroyed); a type may say more in its own words as `static constexpr
  /// const char* kMissingInstanceMessage`.
  static T& Instance() {
    if (T* instance = InstanceOrNull()) return *instance;
    throw MissingReferenceError(MissingMessage());
  }
  /// The instance, or nullptr.
  static T* InstanceOrNull() {
    const Held* held = Find();
    return held ? held->instance.Get() : nullptr;
  }
  static bool HasInstance() { return InstanceOrNull() != nullptr; }

 protected:
  /// From Awake. True when this component now is the instance. False for a duplicate
  /// (under FirstStays its object has been given to Destroy); it still gets the rest of
  /// its Awake, so callers usually return.
  bool ClaimInstance() {
    T& self = static_cast<T&>(*this);
    Ref<T>& s_instance = ContextSlot<Held>().instance;
    if constexpr (Rule != SingletonRule::NewestWins) {
      if (s_instance && s_instance.Get() != &self) {
        if constexpr (Rule == SingletonRule::FirstStays) Destroy(self.gameObject);
        return false;
      }
    }
    s_instance = Ref<T>(&self);
    return true;
  }
  /// From OnDestroy: lets go of the instance if it is this component.
  void ReleaseInstance() {
    if (Held* held = Find(); held && held->instance.RawForIdentity() == &static_cast<T&>(*this))
      held->instance.Reset();
  }

 private:
  struct Held {
    Ref<T> instance;
  };
  static Held* Find() {
    const EngineContext* c = CurrentContext();
    return c ? c->slots.template Find<Held>() : nullptr;
  }

  static std::string MissingMessage() {
    if constexpr (requires { T::kMissingInstanceMessage; }) {
      return T::kMissingInstanceMessage;
    } else {
      const std::string name = DemangledTypeName(typeid(T).name());
      return name + "::Instance: no " + name + " is loaded";
    }
  }
};

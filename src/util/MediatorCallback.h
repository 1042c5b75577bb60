// A subscriber of the Mediator for commands of type T. Callbacks need an identity so that
// DeleteSubscriber can find the one it was given: copies of one callback are equal, two
// callbacks made separately from lambdas are not, and two made from one plain function or
// two Bind()s of the same object and method are equal (as two delegates would be).
//
//   auto onTap = MediatorCallback<SingleClickCommand>::Bind(*this, &Hud::OnTap);
//   Mediator::Subscribe(onTap);  ...  Mediator::DeleteSubscriber(onTap);
//
// A callback bound to an engine Object (Bind, or the owner constructor) is never called
// once that object has been destroyed, and the Mediator drops its subscription. Free
// callbacks (no owner) are always called.
#pragma once

#include "platform/core/Object.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

template <class T>
class MediatorCallback {
 public:
  using Function = std::function<void(const T&)>;

  /// A null callback; Subscribe and DeleteSubscriber refuse it.
  MediatorCallback() = default;
  MediatorCallback(std::nullptr_t) {}
  /// A free callback; an empty function makes a null callback.
  MediatorCallback(Function function) {
    if (function) _entry = std::make_shared<Entry>(Entry{std::move(function), {}, nullptr, nullptr, nullptr, nullptr});
  }
  /// A free callback from any callable taking a `const T&` (a lambda, a function).
  template <class F>
    requires(std::is_invocable_v<F&, const T&> && !std::is_same_v<std::decay_t<F>, MediatorCallback> &&
             !std::is_same_v<std::decay_t<F>, Function> && !std::is_same_v<std::decay_t<F>, void (*)(const T&)>)
  MediatorCallback(F&& function) : MediatorCallback(Function(std::forward<F>(function))) {}
  /// A plain function: two callbacks made from the same function are equal, as two
  /// delegates of one static method would be, so DeleteSubscriber(&OnTap) finds the
  /// Subscribe(&OnTap) made earlier.
  MediatorCallback(void (*function)(const T&)) {
    if (function) _entry = std::make_shared<Entry>(Entry{function, {}, nullptr, nullptr, nullptr, function});
  }
  /// A callback that is skipped once `owner` has been destroyed.
  MediatorCallback(const Object& owner, Function function) {
    if (function)
      _entry = std::make_shared<Entry>(Entry{std::move(function), owner.LifeRecord(), nullptr, nullptr, nullptr, nullptr});
  }
  /// `method` of `owner`, skipped once `owner` has been destroyed.
  template <class C>
    requires std::is_base_of_v<Object, C>
  static MediatorCallback Bind(C& owner, void (C::*method)(const T&)) {
    MediatorCallback callback;
    // The raw pointer is used only while the life record says the owner is alive.
    C* target = &owner;
    auto key = std::make_shared<void (C::*)(const T&)>(method);
    callback._entry = std::make_shared<Entry>(Entry{[target, method](const T& command) { (target->*method)(command); },
                                                    owner.LifeRecord(), static_cast<const void*>(&owner), key,
                                                    &SameMethod<C>, nullptr});
    return callback;
  }

  explicit operator bool() const { return static_cast<bool>(_entry); }

  /// True for copies of one callback, and for two Binds of the same object and method.
  bool operator==(const MediatorCallback& other) const {
    if (_entry == other._entry) return true;
    if (!_entry || !other._entry) return false;
    const Entry& a = *_entry;
    const Entry& b = *other._entry;
    if (a.freeFunction || b.freeFunction) return a.freeFunction == b.freeFunction;
    return a.ownerIdentity && a.ownerIdentity == b.ownerIdentity && a.sameMethod == b.sameMethod &&
           a.sameMethod(a.methodKey.get(), b.methodKey.get());
  }

  /// False once the object it is bound to has gone (free callbacks are always live).
  bool IsLive() const {
    if (!_entry) return false;
    if (!_entry->owner) return true;
    return _entry->owner->target != nullptr;
  }

  /// True once the object it is bound to has gone (never for free or null callbacks).
  bool Ended() const { return _entry && _entry->owner && _entry->owner->target == nullptr; }

  /// Calls the function if the callback is live; does nothing otherwise.
  void operator()(const T& command) const {
    if (IsLive()) _entry->function(command);
  }

 private:
  struct Entry {
    Function function;
    std::shared_ptr<Object::Life> owner;  // empty for free callbacks; outlives the object
    const void* ownerIdentity;          // set by Bind only
    std::shared_ptr<const void> methodKey;
    bool (*sameMethod)(const void*, const void*);
    void (*freeFunction)(const T&);  // set for plain functions only: their identity
  };

  template <class C>
  static bool SameMethod(const void* a, const void* b) {
    using Method = void (C::*)(const T&);
    return *static_cast<const Method*>(a) == *static_cast<const Method*>(b);
  }

  std::shared_ptr<const Entry> _entry;
};

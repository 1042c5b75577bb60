// Identity of engine objects and the weak handle `Ref<T>` through which code keeps them.
// Every GameObject and Component owns a small life record that outlives it; a handle
// shares the record, so a handle to something destroyed tests false instead of dangling.
#pragma once

#include "platform/base/Assert.h"
#include "platform/base/Context.h"
#include "platform/core/ObjectPool.h"

#include <cstdint>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

/// Thrown when a handle to a destroyed (or never set) object is dereferenced.
class MissingReferenceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Thrown for bad data met at run time (a scene file, a template, a setting).
class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Base of GameObject and Component. Not copyable: identity matters.
class Object {
 public:
  /// Shared between the object and every handle to it. `target` is cleared when the
  /// object is destroyed; `description` then still says what it was, for messages.
  struct Life {
    Object* target = nullptr;
    std::uint32_t engine = 0;  ///< the serial of the engine that made the object
    std::string description;
  };

  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  /// "GameObject 'Snake'" or "Snake on 'Snake'": used in every error about this object.
  virtual std::string Describe() const = 0;
  /// The same text written into `out` (replacing it), within the room it already has
  /// where that suffices.
  virtual void DescribeInto(std::string& out) const { out = Describe(); }

  const std::shared_ptr<Life>& LifeRecord() const { return _life; }

  // Objects and components come from the pools of their size (ObjectPool.h), so that
  // those of one type lie together; over-aligned types from the heap.
  static void* operator new(std::size_t size) { return engine_detail::AllocateObject(size); }
  static void operator delete(void* p, std::size_t size) noexcept { engine_detail::FreeObject(p, size); }
  static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
  static void operator delete(void* p, std::size_t size, std::align_val_t align) noexcept {
    ::operator delete(p, size, align);
  }

 protected:
  Object();
  /// Called by the owner at the moment of destruction, before the destructor runs.
  void MarkDead();
  /// Components' dispatch flag (see Component::runnable). It lives here, right after the
  /// vtable pointer, so that the frame's dispatch reads one cache line per component.
  bool _runnable = false;

 private:
  friend struct EngineObjectAccess;
  std::shared_ptr<Life> _life;
};

/// Demangled C++ type name, for error messages.
std::string DemangledTypeName(const char* mangled);

/// Weak handle to a GameObject or component. Tests false once the target is gone (from
/// the end of the frame in which it was destroyed); dereferencing it then throws a
/// MissingReferenceError naming what was missing. Copying never allocates. A handle
/// belongs to the engine that made its target: testing or dereferencing it while another
/// engine (or none) is current is a bug, caught by TALLY_ASSERT.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : _life(target ? target->LifeRecord() : nullptr), _ptr(target) {}
  Ref(T& target) : Ref(&target) {}
  template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
  Ref(const Ref<U>& other) : _life(other.LifeRecordOrNull()), _ptr(other.Get()) {}

  explicit operator bool() const {
    if (!_life) return false;
    // The serial sits beside `target` in the life record: the check costs one compare.
    TALLY_ASSERT(_life->engine == CurrentEngineSerial(), "a handle used while its target's engine is not current");
    return _life->target != nullptr;
  }
  /// The target, or nullptr when it is gone.
  T* Get() const { return *this ? _ptr : nullptr; }
  T& operator*() const { return Deref(); }
  T* operator->() const { return &Deref(); }
  void Reset() {
    _life.reset();
    _ptr = nullptr;
  }
  /// True when both name the same target (two empty handles are equal; a handle to a
  /// destroyed target is not equal to an empty one).
  bool operator==(const Ref& other) const { return _ptr == other._ptr; }
  bool operator==(const T* other) const { return Get() == other; }

  const std::shared_ptr<Object::Life>& LifeRecordOrNull() const { return _life; }
  /// The raw pointer even when the target is gone; only for identity comparisons.
  T* RawForIdentity() const { return _ptr; }

 private:
  T& Deref() const {
    if (!*this) {
      std::string what = DemangledTypeName(typeid(T).name());
      if (_life && !_life->description.empty())
        throw MissingReferenceError("Missing reference: the " + what + " (" + _life->description +
                                    ") has been destroyed but is still being accessed.");
      throw MissingReferenceError("Missing reference: a " + what +
                                  " handle was used but never set; assign it in the scene file.");
    }
    return *_ptr;
  }

  std::shared_ptr<Object::Life> _life;
  T* _ptr = nullptr;
};

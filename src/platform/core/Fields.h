// Component fields: every component declares them once through Fields(FieldVisitor&),
// and the same declaration serves loading scene and template files, validating them,
// copying objects and dumping a run's state. Also the component type registry.
//
//   void Fields(FieldVisitor& v) override {
//     v("_partDigit", _partDigit);            // int, float, bool, string, vectors, Color
//     v("_camera", _camera);                  // Ref<Transform>: "#cameraRig"
//     v("_factory", _factory);                // Ref<SnakePartFactory>: "#snake/SnakePartFactory"
//     v("_growUpVfx", _growUpVfx);            // Prefab: "template:GrowUpVfx" or "#object"
//     v("_moneyModelsPrefabs", _rows);        // std::vector of any of these, or of records
//   }
//   struct Row { Prefab prefab; int digit = 2; void Fields(FieldVisitor& v) { ... } };
#pragma once

#include "platform/base/Math.h"
#include "platform/core/Object.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

class GameObject;
class Component;

/// A model template to spawn copies of: a template file ("template:Name") or an object of
/// a loaded scene ("#id"). Empty when unset.
struct Prefab {
  std::string templateName;  ///< set for "template:Name"
  Ref<GameObject> object;    ///< set for "#id"
  explicit operator bool() const { return !templateName.empty() || static_cast<bool>(object); }
  bool operator==(const Prefab& other) const {
    return templateName == other.templateName && object == other.object;
  }
  static Prefab FromTemplate(std::string name) { return Prefab{std::move(name), {}}; }
};

/// A method to call on a component, as a button's onClick names it in a scene file:
/// "#winMenu/WinMenu.NextLevel" (object id, component type, registered action).
struct ActionRef {
  Ref<Component> target;
  std::string method;
  /// Calls the registered action; an empty or stale action throws MissingReferenceError.
  void Invoke() const;
};

/// Type-erased access to one Ref<T> slot, for the visitor.
class RefSlot {
 public:
  virtual ~RefSlot() = default;
  /// Stores `target` if it is (or converts to) the slot's type; false otherwise.
  virtual bool Assign(Object* target) const = 0;
  virtual Object* Current() const = 0;
  virtual void Clear() const = 0;
  virtual const std::type_info& TargetType() const = 0;
  /// A copy that the loader may keep until references are resolved.
  virtual std::unique_ptr<RefSlot> Clone() const = 0;
};

template <class T>
class TypedRefSlot final : public RefSlot {
 public:
  explicit TypedRefSlot(Ref<T>& ref) : _ref(&ref) {}
  bool Assign(Object* target) const override {
    if (T* t = dynamic_cast<T*>(target)) {
      *_ref = Ref<T>(t);
      return true;
    }
    return false;
  }
  Object* Current() const override { return dynamic_cast<Object*>(_ref->Get()); }
  void Clear() const override { _ref->Reset(); }
  const std::type_info& TargetType() const override { return typeid(T); }
  std::unique_ptr<RefSlot> Clone() const override { return std::make_unique<TypedRefSlot>(*_ref); }

 private:
  Ref<T>* _ref;
};

/// Visits the fields of a component or record. Loaders leave a field that the file does
/// not mention at its default; dumpers write every field.
class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;

  virtual void Visit(const char* name, bool& value) = 0;
  virtual void Visit(const char* name, int& value) = 0;
  virtual void Visit(const char* name, std::int64_t& value) = 0;
  virtual void Visit(const char* name, float& value) = 0;
  virtual void Visit(const char* name, std::string& value) = 0;
  virtual void Visit(const char* name, Vector2& value) = 0;
  virtual void Visit(const char* name, Vector3& value) = 0;
  virtual void Visit(const char* name, Vector4& value) = 0;
  /// Written as Euler angles in degrees: [x, y, z].
  virtual void Visit(const char* name, Quaternion& value) = 0;
  /// Written as [r, g, b, a] (0..1) or "#rrggbb" / "#rrggbbaa".
  virtual void Visit(const char* name, Color& value) = 0;
  virtual void Visit(const char* name, Prefab& value) = 0;
  virtual void Visit(const char* name, ActionRef& value) = 0;
  /// An enumeration, written by the name of its value; `names[i]` names the value i.
  virtual void VisitEnum(const char* name, int& value, std::span<const char* const> names) = 0;
  virtual void VisitRef(const char* name, const RefSlot& slot) = 0;

  /// A list field. Returns the number of elements to visit next (each visited with a null
  /// name), or nothing when the loader's file does not have the field. The caller resizes.
  virtual std::optional<std::size_t> BeginList(const char* name, std::size_t currentSize) = 0;
  virtual void EndList() = 0;
  /// A nested record. False when the loader's file does not have it (skip its fields).
  virtual bool BeginRecord(const char* name) = 0;
  virtual void EndRecord() = 0;

  /// True for visitors that write into the fields (loaders), false for readers (dumps).
  virtual bool IsLoading() const = 0;

  /// The reference field just visited must point somewhere once the whole scene is built
  /// (its component fails on every path without it). A scene loader refuses the scene
  /// when it is still empty then; other visitors ignore it. Called through Required().
  virtual void RequireRef(const char* name, const RefSlot& slot) {
    (void)name;
    (void)slot;
  }
  /// Visits a reference field that must be set, as RequireRef says.
  template <class T> void Required(const char* name, Ref<T>& ref);

  /// A loaded value the component cannot take. Throws DataError: a file loader's names
  /// the file, the object, the component and the field (with its place in lists and
  /// records); this default names only the field. Components call it after visiting.
  [[noreturn]] virtual void Refuse(const char* name, const std::string& message);

  template <class T> void operator()(const char* name, T& value) { VisitField(*this, name, value); }

 private:
  template <class T> friend void VisitField(FieldVisitor& v, const char* name, T& value);
};

/// The largest size, scale or box extent, in world units (or as a factor), that a file
/// may give: anything larger is a typo or a damaged file, and would make physics cover
/// more grid cells than a frame can visit.
inline constexpr float kMaxWorldExtent = 1e4f;

/// Loading only: refuses (FieldVisitor::Refuse) a value with a component beyond
/// +-kMaxWorldExtent.
void CheckExtent(FieldVisitor& v, const char* name, const Vector3& value);
void CheckExtent(FieldVisitor& v, const char* name, float value);

template <class T>
concept FieldRecord = requires(T& t, FieldVisitor& v) { t.Fields(v); };

template <class T> void VisitField(FieldVisitor& v, const char* name, T& value) {
  if constexpr (FieldRecord<T>) {
    if (v.BeginRecord(name)) {
      value.Fields(v);
      v.EndRecord();
    }
  } else {
    v.Visit(name, value);
  }
}
template <class T> void VisitField(FieldVisitor& v, const char* name, Ref<T>& value) {
  v.VisitRef(name, TypedRefSlot<T>(value));
}
template <class T> void FieldVisitor::Required(const char* name, Ref<T>& ref) {
  VisitField(*this, name, ref);
  RequireRef(name, TypedRefSlot<T>(ref));
}
template <class T> void VisitField(FieldVisitor& v, const char* name, std::vector<T>& list) {
  if (auto count = v.BeginList(name, list.size())) {
    if (v.IsLoading()) list.resize(*count);
    for (std::size_t i = 0; i < *count && i < list.size(); ++i) VisitField(v, nullptr, list[i]);
    v.EndList();
  }
}
/// std::vector<bool> has no element references; visit through a temporary.
inline void VisitField(FieldVisitor& v, const char* name, std::vector<bool>& list) {
  if (auto count = v.BeginList(name, list.size())) {
    if (v.IsLoading()) list.resize(*count);
    for (std::size_t i = 0; i < *count && i < list.size(); ++i) {
      bool b = list[i];
      v.Visit(nullptr, b);
      list[i] = b;
    }
    v.EndList();
  }
}

/// Enumerations are written by value name:
///   static constexpr const char* kAnimationNames[] = {"Walk", "Punch", "Idle", "Dance"};
///   VisitEnumField(v, "_anim", _anim, kAnimationNames);
template <class E, std::size_t N>
void VisitEnumField(FieldVisitor& v, const char* name, E& value, const char* const (&names)[N]) {
  int raw = static_cast<int>(value);
  v.VisitEnum(name, raw, std::span<const char* const>(names, N));
  value = static_cast<E>(raw);
}

// ===================================================================================
// Component type registry
// ===================================================================================

/// One registered component type: how scene files name it and how to make one.
struct ComponentType {
  std::string name;
  const std::type_info* type = nullptr;
  /// Adds a new, not yet awoken component of this type to the object.
  std::function<Component&(GameObject&)> addDormant;
  /// Button actions bound by name ("#winMenu/WinMenu.NextLevel").
  std::vector<std::pair<std::string, std::function<void(Component&)>>> actions;
};

class ComponentRegistry {
 public:
  template <class T> static bool Register(const char* name);
  template <class T> static bool RegisterAction(const char* typeName, const char* action, void (T::*method)());
  static const ComponentType* Find(std::string_view name);
  static const ComponentType* Find(const std::type_info& type);
  /// The action `Type.Method` or nullptr.
  static const std::function<void(Component&)>* FindAction(std::string_view typeName, std::string_view action);
  static std::vector<const ComponentType*> All();

 private:
  static ComponentType& Add(std::string name, const std::type_info& type,
                            std::function<Component&(GameObject&)> addDormant);
  static ComponentType* FindMutable(std::string_view name);
};

// The folders register their types from one function each; these two static forms remain
// for types that live in a test file (include "platform/core/Registry.h"):
/// REGISTER_COMPONENT(Probe);
#define REGISTER_COMPONENT(T) \
  [[maybe_unused]] static const bool tally_registered_##T = ::ComponentRegistry::Register<T>(#T)
/// A method that a button's onClick may name: REGISTER_ACTION(WinMenu, NextLevel);
#define REGISTER_ACTION(T, M) \
  [[maybe_unused]] static const bool tally_action_##T##_##M = ::ComponentRegistry::RegisterAction<T>(#T, #M, &T::M)

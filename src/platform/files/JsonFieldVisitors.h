// The field visitors behind scene files: one reads a component's fields from JSON (strictly:
// unknown keys and wrong types are errors), one writes them to JSON (dumps and copies).
// References are not resolved here: the reader queues them for the loader, which resolves
// them once every object of the file exists.
#pragma once

#include "platform/core/Fields.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class GameObject;

namespace scenefiles_detail {

/// Where a value sits, for error messages: file, object, component, field.
struct Where {
  std::string file;
  std::string object;     ///< "object 'Snake/Head' (id \"head\")"
  std::string component;  ///< registered type name, or empty
  std::string field;      ///< "_rows[2].digit", or empty
  std::string Text() const;
};

/// Throws DataError "<file>: <object>, component <T>, field "<f>": <message>".
[[noreturn]] void Fail(const Where& where, const std::string& message);

/// Parses JSON text and refuses an object that holds a key twice (the JSON parser would
/// keep the last one silently, so half of a level maker's edit would vanish). Throws
/// DataError "<source>: duplicate key ..." for that, nlohmann::json::exception for bad JSON.
nlohmann::json ParseWithoutDuplicateKeys(const std::string& text, const std::string& source);

/// "a number", "a string", ...: the JSON kind of a value, for messages.
std::string KindOf(const nlohmann::json& value);

/// The shortest decimal that reads back to the same float, as a JSON number (dumps stay
/// readable: 0.1f is written 0.1, not 0.100000001490116).
nlohmann::json FloatJson(float value);

/// Ids local to one file (a scene, or one copy of a template).
struct Scope {
  std::unordered_map<std::string, GameObject*> ids;
};

/// A reference met while reading fields, resolved when the whole file is built.
struct PendingRef {
  enum class Kind { Slot, Prefab, Action } kind = Kind::Slot;
  std::unique_ptr<RefSlot> slot;
  Prefab* prefab = nullptr;
  ActionRef* action = nullptr;
  std::string text;            ///< "#id", "#id/Type", "#id/Type.Method", or "@n" for copies
  const Scope* scope = nullptr;
  Where where;
};

/// A reference field that must be set once its scene is built, and where it was read.
struct RequiredRef {
  std::unique_ptr<RefSlot> slot;
  Where where;
};

/// Hooks the reader needs from the loader.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  virtual void AddPending(PendingRef ref) = 0;
  /// A required reference read; loaders that build no whole scene may ignore it.
  virtual void AddRequired(RequiredRef ref) { (void)ref; }
  /// Checks that a template exists and parses ("template:Name" in a Prefab field).
  virtual void CheckTemplate(const std::string& name, const Where& where) = 0;
};

/// Reads fields from a JSON object. Construct per component (or per override block), run
/// the component's Fields() through it, then call Finish() to refuse unknown keys.
class JsonLoadVisitor final : public FieldVisitor {
 public:
  JsonLoadVisitor(const nlohmann::json& fields, Where where, LoadContext& context, const Scope& scope,
                  std::set<std::string> reservedKeys);

  void Finish();

  void Visit(const char* name, bool& value) override;
  void Visit(const char* name, int& value) override;
  void Visit(const char* name, std::int64_t& value) override;
  void Visit(const char* name, float& value) override;
  void Visit(const char* name, std::string& value) override;
  void Visit(const char* name, Vector2& value) override;
  void Visit(const char* name, Vector3& value) override;
  void Visit(const char* name, Vector4& value) override;
  void Visit(const char* name, Quaternion& value) override;
  void Visit(const char* name, Color& value) override;
  void Visit(const char* name, Prefab& value) override;
  void Visit(const char* name, ActionRef& value) override;
  void VisitEnum(const char* name, int& value, std::span<const char* const> names) override;
  void VisitRef(const char* name, const RefSlot& slot) override;
  void RequireRef(const char* name, const RefSlot& slot) override;
  std::optional<std::size_t> BeginList(const char* name, std::size_t currentSize) override;
  void EndList() override;
  bool BeginRecord(const char* name) override;
  void EndRecord() override;
  bool IsLoading() const override { return true; }
  [[noreturn]] void Refuse(const char* name, const std::string& message) override;

 private:
  /// Queues a reference read from the field being visited, for resolution after the build.
  void Defer(PendingRef ref, const std::string& text);
  struct Frame {
    const nlohmann::json* node;
    bool isList;
    std::size_t next = 0;
    std::string path;
    std::vector<std::string> known;
    std::set<std::string> used;
  };
  /// The value for `name` (or the next list element); nullptr when the file lacks it.
  /// Sets _where.field to the value's path.
  const nlohmann::json* Take(const char* name);
  [[noreturn]] void Wrong(const nlohmann::json& value, const char* expected);
  template <int N> void Floats(const char* name, float* out);
  void CheckUnknown(const Frame& frame, const std::set<std::string>& reserved);

  Where _where;
  LoadContext& _context;
  const Scope& _scope;
  std::set<std::string> _reserved;
  std::vector<Frame> _stack;
};

/// Names the objects of a dump: "#id" for references. Objects that share or lack an id
/// get generated ones so that every reference in a dump is unambiguous.
struct DumpIds {
  std::unordered_map<const GameObject*, std::string> ids;
  /// Gives every object of the hierarchies an id (depth-first, parents first).
  void Assign(const std::vector<const GameObject*>& roots);
};

/// Writes fields to JSON. References are written as "#id" / "#id/Type" via `ids`, and
/// references to objects outside the dump become null.
class JsonDumpVisitor final : public FieldVisitor {
 public:
  JsonDumpVisitor(nlohmann::json& out, const DumpIds* ids);

  void Visit(const char* name, bool& value) override;
  void Visit(const char* name, int& value) override;
  void Visit(const char* name, std::int64_t& value) override;
  void Visit(const char* name, float& value) override;
  void Visit(const char* name, std::string& value) override;
  void Visit(const char* name, Vector2& value) override;
  void Visit(const char* name, Vector3& value) override;
  void Visit(const char* name, Vector4& value) override;
  void Visit(const char* name, Quaternion& value) override;
  void Visit(const char* name, Color& value) override;
  void Visit(const char* name, Prefab& value) override;
  void Visit(const char* name, ActionRef& value) override;
  void VisitEnum(const char* name, int& value, std::span<const char* const> names) override;
  void VisitRef(const char* name, const RefSlot& slot) override;
  std::optional<std::size_t> BeginList(const char* name, std::size_t currentSize) override;
  void EndList() override;
  bool BeginRecord(const char* name) override;
  void EndRecord() override;
  bool IsLoading() const override { return false; }

 private:
  void Put(const char* name, nlohmann::json value);
  nlohmann::json RefText(Object* target, bool wantComponentType);

  std::vector<nlohmann::json*> _stack;
  const DumpIds* _ids;
};

/// Euler angles for files: rounded to 1/1000 degree and folded into 0..360, so that a
/// dump read back and dumped again gives the same text.
nlohmann::json EulerJson(const Quaternion& q);
/// The registered name of a component's type (or its C++ name).
std::string ComponentTypeName(const Component& component);

}  // namespace scenefiles_detail

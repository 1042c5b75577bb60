// Copying live objects: an object, its children and their components, field by field through
// the components' own field declarations, with references into the copied hierarchy pointed
// at the copies and references outside it kept. No file format is involved, so a copy keeps
// every value exactly (a rotation is not rounded through Euler angles, a float not through
// text) and costs what the fields cost.
#pragma once

#include "platform/core/Fields.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class GameObject;
class Scene;

namespace engine_detail {

/// A dormant copy of `original` and everything under it at the top level of `scene`, in
/// creation order (objects depth-first, parents first, then their components in the same
/// order), root first. Nothing wakes; hand the result to WakeObjects. A component type that
/// is not registered, or a value a component refuses while its fields are set, throws
/// DataError naming the copy, the object, the component and the field; the half-made copy
/// is taken down first.
std::vector<GameObject*> CopyDormant(const GameObject& original, Scene& scene);

/// The fields of one component (or record) as a sequence of values, read by one visitor
/// and written into another component of the same type by a second. Values are held, not
/// pointed at: a Fields() may visit a temporary (an enum through an int, say).
class FieldTape {
 public:
  enum class Kind : std::uint8_t {
    Bool, Int, Int64, Float, String, Vec2, Vec3, Vec4, Quat, Color, Prefab, Action, Enum, Ref, List, Record, EndRecord
  };
  struct Entry {
    Kind kind = Kind::Bool;
    std::int64_t number = 0;  // bool, ints, enum values, list sizes
    float floats[4] = {};     // float, vectors, quaternion (w x y z), colour
    std::string text;         // string, template name, action method
    Object* target = nullptr; // reference, prefab object, action target (null when unset or gone)
    std::int32_t index = -1;  // in a blueprint: the target as an index into the copy's table
  };

  void Clear() { _entries.clear(); }
  /// Reads every field of `fields` (a component or record) onto the tape.
  template <class T> void Record(T& fields);
  /// Writes the tape into `fields`, mapping each target through `remap` (targets found
  /// there are replaced, the rest kept). `where` names the component for errors
  /// ("copy of 'Wallet': object 'Digit', component Text"); it is called only for one.
  template <class T>
  void Play(T& fields, const std::unordered_map<const Object*, Object*>& remap,
            const std::function<std::string()>& where);

  std::vector<Entry>& Entries() { return _entries; }

 private:
  std::vector<Entry> _entries;
};

/// Reads fields onto a tape (a dumping visitor: IsLoading() is false).
class TapeRecorder final : public FieldVisitor {
 public:
  explicit TapeRecorder(std::vector<FieldTape::Entry>& out) : _out(out) {}
  void Visit(const char*, bool& value) override { Put(FieldTape::Kind::Bool).number = value; }
  void Visit(const char*, int& value) override { Put(FieldTape::Kind::Int).number = value; }
  void Visit(const char*, std::int64_t& value) override { Put(FieldTape::Kind::Int64).number = value; }
  void Visit(const char*, float& value) override { Put(FieldTape::Kind::Float).floats[0] = value; }
  void Visit(const char*, std::string& value) override { Put(FieldTape::Kind::String).text = value; }
  void Visit(const char*, Vector2& value) override;
  void Visit(const char*, Vector3& value) override;
  void Visit(const char*, Vector4& value) override;
  void Visit(const char*, Quaternion& value) override;
  void Visit(const char*, Color& value) override;
  void Visit(const char*, Prefab& value) override;
  void Visit(const char*, ActionRef& value) override;
  void VisitEnum(const char*, int& value, std::span<const char* const>) override {
    Put(FieldTape::Kind::Enum).number = value;
  }
  void VisitRef(const char*, const RefSlot& slot) override { Put(FieldTape::Kind::Ref).target = slot.Current(); }
  std::optional<std::size_t> BeginList(const char*, std::size_t currentSize) override {
    Put(FieldTape::Kind::List).number = static_cast<std::int64_t>(currentSize);
    return currentSize;
  }
  void EndList() override {}
  bool BeginRecord(const char*) override {
    Put(FieldTape::Kind::Record);
    return true;
  }
  void EndRecord() override { Put(FieldTape::Kind::EndRecord); }
  bool IsLoading() const override { return false; }

 private:
  FieldTape::Entry& Put(FieldTape::Kind kind) {
    FieldTape::Entry& e = _out.emplace_back();
    e.kind = kind;
    return e;
  }
  std::vector<FieldTape::Entry>& _out;
};

/// Writes a tape into the fields of a component of the recorded one's type (a loading
/// visitor: IsLoading() is true, so the component's own checks run as at a load).
class TapePlayer final : public FieldVisitor {
 public:
  TapePlayer(const std::vector<FieldTape::Entry>& tape, const std::unordered_map<const Object*, Object*>& remap,
             const std::function<std::string()>& where, const std::vector<Object*>* table = nullptr)
      : _tape(tape), _remap(remap), _where(where), _table(table) {}
  void Visit(const char* name, bool& value) override { value = Take(name, FieldTape::Kind::Bool).number != 0; }
  void Visit(const char* name, int& value) override {
    value = static_cast<int>(Take(name, FieldTape::Kind::Int).number);
  }
  void Visit(const char* name, std::int64_t& value) override { value = Take(name, FieldTape::Kind::Int64).number; }
  void Visit(const char* name, float& value) override { value = Take(name, FieldTape::Kind::Float).floats[0]; }
  void Visit(const char* name, std::string& value) override { value = Take(name, FieldTape::Kind::String).text; }
  void Visit(const char* name, Vector2& value) override;
  void Visit(const char* name, Vector3& value) override;
  void Visit(const char* name, Vector4& value) override;
  void Visit(const char* name, Quaternion& value) override;
  void Visit(const char* name, Color& value) override;
  void Visit(const char* name, Prefab& value) override;
  void Visit(const char* name, ActionRef& value) override;
  void VisitEnum(const char* name, int& value, std::span<const char* const>) override {
    value = static_cast<int>(Take(name, FieldTape::Kind::Enum).number);
  }
  void VisitRef(const char* name, const RefSlot& slot) override;
  std::optional<std::size_t> BeginList(const char* name, std::size_t currentSize) override;
  void EndList() override { _path.pop_back(); }
  bool BeginRecord(const char* name) override;
  void EndRecord() override;
  bool IsLoading() const override { return true; }
  [[noreturn]] void Refuse(const char* name, const std::string& message) override;
  /// Throws unless the whole tape was read.
  void Finish() const;

 private:
  struct Step {
    const char* name;     // the list's or record's field name (null inside a list)
    std::size_t next;     // for lists: the index of the next element
    bool isList;
  };
  const FieldTape::Entry& Take(const char* name, FieldTape::Kind kind);
  Object* Mapped(const FieldTape::Entry& e) const;
  std::string FieldPath(const char* name) const;
  [[noreturn]] void Mismatch(const char* name) const;

  const std::vector<FieldTape::Entry>& _tape;
  const std::unordered_map<const Object*, Object*>& _remap;
  const std::function<std::string()>& _where;
  const std::vector<Object*>* _table;
  std::size_t _at = 0;
  std::vector<Step> _path;
};

/// A template's objects as they were built from its file, kept so that further copies are
/// made like copies of a live object (no file read, no field parsed) and come out the same
/// as a build from the file: objects and components made in the build's order, each
/// field as it was read. References are kept as places in the copy, so a blueprint holds
/// no pointer to anything that may go.
class Blueprint {
 public:
  /// Records objects just built and not yet woken (creation order, root first). Null when
  /// they cannot be recorded: a field refers outside them, or they are not one hierarchy.
  static std::shared_ptr<const Blueprint> Record(const std::vector<GameObject*>& built);
  /// A dormant copy at the top level of `scene`, root first, in creation order.
  std::vector<GameObject*> Build(Scene& scene) const;

 private:
  struct Node {
    std::string name, tag, sceneId;
    int layer = 0;
    bool active = true;
    Vector3 position, scale;
    Quaternion rotation;
    std::shared_ptr<const std::string> sourceFile;
    int parent = -1;
    std::size_t firstPart = 0, partCount = 0;
  };
  struct Part {
    const ComponentType* type = nullptr;
    bool enabled = true;
    std::vector<FieldTape::Entry> tape;
  };
  std::vector<Node> _nodes;
  std::vector<Part> _parts;
};

template <class T> void FieldTape::Record(T& fields) {
  TapeRecorder recorder(_entries);
  fields.Fields(recorder);
}

template <class T>
void FieldTape::Play(T& fields, const std::unordered_map<const Object*, Object*>& remap,
                     const std::function<std::string()>& where) {
  TapePlayer player(_entries, remap, where);
  fields.Fields(player);
  player.Finish();
}

}  // namespace engine_detail

// Copies of live objects through the field visitor (see ObjectCopy.h).
#include "platform/core/ObjectCopy.h"

#include "platform/core/GameObject.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"

#include <stdexcept>
#include <utility>

namespace engine_detail {

// ===================================================================================
// Recording
// ===================================================================================

void TapeRecorder::Visit(const char*, Vector2& value) {
  auto& e = Put(FieldTape::Kind::Vec2);
  e.floats[0] = value.x;
  e.floats[1] = value.y;
}
void TapeRecorder::Visit(const char*, Vector3& value) {
  auto& e = Put(FieldTape::Kind::Vec3);
  e.floats[0] = value.x;
  e.floats[1] = value.y;
  e.floats[2] = value.z;
}
void TapeRecorder::Visit(const char*, Vector4& value) {
  auto& e = Put(FieldTape::Kind::Vec4);
  e.floats[0] = value.x;
  e.floats[1] = value.y;
  e.floats[2] = value.z;
  e.floats[3] = value.w;
}
void TapeRecorder::Visit(const char*, Quaternion& value) {
  auto& e = Put(FieldTape::Kind::Quat);
  e.floats[0] = value.w;
  e.floats[1] = value.x;
  e.floats[2] = value.y;
  e.floats[3] = value.z;
}
void TapeRecorder::Visit(const char*, Color& value) {
  auto& e = Put(FieldTape::Kind::Color);
  e.floats[0] = value.r;
  e.floats[1] = value.g;
  e.floats[2] = value.b;
  e.floats[3] = value.a;
}
void TapeRecorder::Visit(const char*, Prefab& value) {
  auto& e = Put(FieldTape::Kind::Prefab);
  e.text = value.templateName;
  e.target = value.object.Get();
}
void TapeRecorder::Visit(const char*, ActionRef& value) {
  auto& e = Put(FieldTape::Kind::Action);
  e.target = value.target.Get();
  e.text = value.method;
}

// ===================================================================================
// Playing back
// ===================================================================================

const FieldTape::Entry& TapePlayer::Take(const char* name, FieldTape::Kind kind) {
  if (_at >= _tape.size() || _tape[_at].kind != kind) Mismatch(name);
  if (!_path.empty() && _path.back().isList) ++_path.back().next;
  return _tape[_at++];
}

Object* TapePlayer::Mapped(Object* target) const {
  if (!target) return nullptr;
  auto it = _remap.find(target);
  return it != _remap.end() ? it->second : target;
}

void TapePlayer::Visit(const char* name, Vector2& value) {
  const auto& f = Take(name, FieldTape::Kind::Vec2).floats;
  value = Vector2{f[0], f[1]};
}
void TapePlayer::Visit(const char* name, Vector3& value) {
  const auto& f = Take(name, FieldTape::Kind::Vec3).floats;
  value = Vector3{f[0], f[1], f[2]};
}
void TapePlayer::Visit(const char* name, Vector4& value) {
  const auto& f = Take(name, FieldTape::Kind::Vec4).floats;
  value = Vector4{f[0], f[1], f[2], f[3]};
}
void TapePlayer::Visit(const char* name, Quaternion& value) {
  const auto& f = Take(name, FieldTape::Kind::Quat).floats;
  value = Quaternion{f[0], f[1], f[2], f[3]};
}
void TapePlayer::Visit(const char* name, Color& value) {
  const auto& f = Take(name, FieldTape::Kind::Color).floats;
  value = Color{f[0], f[1], f[2], f[3]};
}

void TapePlayer::Visit(const char* name, Prefab& value) {
  const auto& e = Take(name, FieldTape::Kind::Prefab);
  value.templateName = e.text;
  // A prefab naming an object of the copied hierarchy names its copy, like any reference.
  value.object = e.text.empty() ? Ref<GameObject>(dynamic_cast<GameObject*>(Mapped(e.target))) : Ref<GameObject>();
}

void TapePlayer::Visit(const char* name, ActionRef& value) {
  const auto& e = Take(name, FieldTape::Kind::Action);
  auto* target = dynamic_cast<Component*>(Mapped(e.target));
  // An action without a target or a method is no action: it is copied as unset.
  if (!target || e.text.empty()) {
    value = ActionRef{};
    return;
  }
  value.target = Ref<Component>(target);
  value.method = e.text;
}

void TapePlayer::VisitRef(const char* name, const RefSlot& slot) {
  const auto& e = Take(name, FieldTape::Kind::Ref);
  Object* target = Mapped(e.target);
  if (!target) {
    slot.Clear();
    return;
  }
  if (!slot.Assign(target))
    Refuse(name, "the copied reference (" + target->Describe() + ") is not a " +
                     DemangledTypeName(slot.TargetType().name()));
}

std::optional<std::size_t> TapePlayer::BeginList(const char* name, std::size_t) {
  const auto& e = Take(name, FieldTape::Kind::List);
  _path.push_back(Step{name, 0, true});
  return static_cast<std::size_t>(e.number);
}

bool TapePlayer::BeginRecord(const char* name) {
  Take(name, FieldTape::Kind::Record);
  _path.push_back(Step{name, 0, false});
  return true;
}

void TapePlayer::EndRecord() {
  _path.pop_back();
  if (_at >= _tape.size() || _tape[_at].kind != FieldTape::Kind::EndRecord) Mismatch(nullptr);
  ++_at;
}

std::string TapePlayer::FieldPath(const char* name) const {
  std::string path;
  for (std::size_t i = 0; i < _path.size(); ++i) {
    const Step& s = _path[i];
    if (s.name) path += (path.empty() ? "" : ".") + std::string(s.name);
    // The element being read is the one just counted (or, at a list's own level, the next).
    if (s.isList) path += "[" + std::to_string(s.next == 0 ? 0 : s.next - 1) + "]";
  }
  if (name) path += (path.empty() ? "" : ".") + std::string(name);
  return path;
}

void TapePlayer::Refuse(const char* name, const std::string& message) {
  throw DataError(_where() + ", field \"" + FieldPath(name) + "\": " + message);
}

void TapePlayer::Mismatch(const char* name) const {
  // Fields() of one type visited differently for the original and the copy.
  throw std::logic_error(_where() + ", field \"" + FieldPath(name) +
                         "\": the copy's fields were visited in another order than the original's");
}

void TapePlayer::Finish() const {
  if (_at != _tape.size()) Mismatch(nullptr);
}

// ===================================================================================
// Copying an object
// ===================================================================================

namespace {

/// Takes a half-made copy down unless it is handed over.
struct UndoCopy {
  GameObject* root = nullptr;
  ~UndoCopy() {
    if (root) DestroyImmediate(*root);
  }
};

}  // namespace

std::vector<GameObject*> CopyDormant(const GameObject& original, Scene& scene) {
  std::vector<GameObject*> created;
  std::unordered_map<const Object*, Object*> remap;
  std::vector<std::pair<const GameObject*, GameObject*>> pairs;
  UndoCopy undo;
  // Every object first, so that every reference into the hierarchy has its copy to point at.
  std::vector<std::pair<const GameObject*, GameObject*>> pending{{&original, nullptr}};
  while (!pending.empty()) {
    auto [source, parent] = pending.back();
    pending.pop_back();
    GameObject& copy = CreateDormantObject(source->name, scene);
    if (parent)
      copy.transform.SetParent(&parent->transform, false);
    else
      undo.root = &copy;
    created.push_back(&copy);
    copy.tag = source->tag;
    copy.layer = source->layer;
    copy.sceneId = source->sceneId;
    copy.sourceFile = source->sourceFile;
    copy.SetActive(source->ActiveSelf());
    copy.transform.SetLocalPosition(source->transform.LocalPosition());
    copy.transform.SetLocalRotation(source->transform.LocalRotation());
    copy.transform.SetLocalScale(source->transform.LocalScale());
    remap[source] = &copy;
    remap[&source->transform] = &copy.transform;
    pairs.emplace_back(source, &copy);
    const auto& children = source->transform.Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.emplace_back(&(*it)->gameObject, &copy);
  }
  std::vector<std::pair<Component*, Component*>> components;
  for (auto& [source, copy] : pairs) {
    for (const auto& c : source->Components()) {
      if (c.get() == &source->transform) continue;
      const Component& component = *c;
      const ComponentType* type = ComponentRegistry::Find(typeid(component));
      if (!type || !type->addDormant)
        throw DataError("Cannot copy " + c->Describe() + ": its component type is not registered");
      Component& made = type->addDormant(*copy);
      if (!c->Enabled()) made.SetEnabled(false);
      remap[c.get()] = &made;
      components.emplace_back(c.get(), &made);
    }
  }
  FieldTape tape;
  for (auto& [source, made] : components) {
    tape.Clear();
    tape.Record(*source);
    const Component* shown = made;
    tape.Play(*made, remap, [&] {
      return "copy of '" + original.name + "': object '" + shown->gameObject.name + "', component " + shown->TypeName();
    });
  }
  undo.root = nullptr;
  return created;
}

}  // namespace engine_detail

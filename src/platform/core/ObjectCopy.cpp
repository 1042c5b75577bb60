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
  // Playback matches entries by kind and order alone, so each overload here must store its floats
  // in the order in which the TapePlayer overload for the same type reads them.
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
  // The scalar part w goes first, because playback passes floats 0 to 3 straight into the braces
  // of a Quaternion. Storing x first would turn every copied rotation into a different one.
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
  // Get() gives nullptr for a handle whose object is gone, so a dead target is recorded like an
  // unset one and the tape never carries a dangling pointer.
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
  // Only the kind is compared; the name serves the error message. Mismatch throws, so the read
  // below stays inside the tape. Two neighbouring fields of the same kind visited in swapped order
  // would pass this check.
  if (_at >= _tape.size() || _tape[_at].kind != kind) Mismatch(name);
  // Only the innermost step counts. A record that is a list element is counted once, when its
  // Record entry is taken, and the fields inside it then see the record's step on top and leave
  // the list's count alone.
  if (!_path.empty() && _path.back().isList) ++_path.back().next;
  return _tape[_at++];
}

Object* TapePlayer::Mapped(const FieldTape::Entry& e) const {
  // Entries of a blueprint carry a table index instead of a pointer. With two objects, index 3 is
  // the transform of the second one, and index 4 the first component.
  if (e.index >= 0 && _table) return (*_table)[static_cast<std::size_t>(e.index)];
  Object* target = e.target;
  if (!target) return nullptr;
  auto it = _remap.find(target);
  // A target outside the copied hierarchy is not in the map and is returned as it is, so the copy
  // shares that reference with the original.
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
  value.object = e.text.empty() ? Ref<GameObject>(dynamic_cast<GameObject*>(Mapped(e))) : Ref<GameObject>();
}

void TapePlayer::Visit(const char* name, ActionRef& value) {
  const auto& e = Take(name, FieldTape::Kind::Action);
  // The cast also gives nullptr for a null target or for an object that is not a Component, and
  // both end in the unset branch below.
  auto* target = dynamic_cast<Component*>(Mapped(e));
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
  Object* target = Mapped(e);
  // The field is cleared explicitly, since the new component's constructor may have left something
  // else in it.
  if (!target) {
    slot.Clear();
    return;
  }
  // Assign answers false when the target's type does not fit the field; the copy is then given up
  // with a DataError rather than left with an empty reference.
  if (!slot.Assign(target))
    Refuse(name, "the copied reference (" + target->Describe() + ") is not a " +
                     DemangledTypeName(slot.TargetType().name()));
}

std::optional<std::size_t> TapePlayer::BeginList(const char* name, std::size_t) {
  const auto& e = Take(name, FieldTape::Kind::List);
  // Pushed after Take, so that a list nested in another list is first counted as an element of the
  // outer one. The returned length is the recorded one; the visitor's own size argument is
  // ignored.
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
  // The end marker is consumed by hand instead of through Take: with the record's step already
  // popped, Take would count the marker as one more element of an enclosing list.
  if (_at >= _tape.size() || _tape[_at].kind != FieldTape::Kind::EndRecord) Mismatch(nullptr);
  ++_at;
}

// Builds a path such as waves[2].delay: a list step "waves" with next at 3 gives "waves[2]", the
// unnamed record step of the element adds nothing, and the field name is appended after a dot.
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
  // _where is a callable and runs only here and in Mismatch, so a copy that succeeds never builds
  // the location text.
  throw DataError(_where() + ", field \"" + FieldPath(name) + "\": " + message);
}

void TapePlayer::Mismatch(const char* name) const {
  // Fields() of one type visited differently for the original and the copy.
  throw std::logic_error(_where() + ", field \"" + FieldPath(name) +
                         "\": the copy's fields were visited in another order than the original's");
}

void TapePlayer::Finish() const {
  // Take notices a copy that visits too many fields; entries left over at the end show that it
  // visited too few.
  if (_at != _tape.size()) Mismatch(nullptr);
}

// ===================================================================================
// Copying an object
// ===================================================================================

namespace {

/// Takes a half-made copy down unless it is handed over.
struct UndoCopy {
  // Set as soon as the root of the copy exists and reset to nullptr just before a successful
  // return. Any exception in between destroys the root together with the children already attached
  // to it.
  GameObject* root = nullptr;
  ~UndoCopy() {
    if (root) DestroyImmediate(*root);
  }
};

// What an object carries besides its components: tag, layer, scene id, source file,
// active flag and local placement.
void CopyObjectShell(const GameObject& source, GameObject& copy) {
  copy.tag = source.tag;
  copy.layer = source.layer;
  copy.sceneId = source.sceneId;
  copy.sourceFile = source.sourceFile;
  // ActiveSelf is copied, not the state in the hierarchy, so a child that is inactive only through
  // its parent keeps its own flag. The copy is still dormant, so no OnEnable or OnDisable runs
  // here.
  copy.SetActive(source.ActiveSelf());
  copy.transform.SetLocalPosition(source.transform.LocalPosition());
  copy.transform.SetLocalRotation(source.transform.LocalRotation());
  copy.transform.SetLocalScale(source.transform.LocalScale());
}
}  // namespace

// Works in three passes: all objects, then all components, then all field values. The result lists
// parents before their children and is still dormant; callbacks begin once it is passed to
// WakeObjects.
std::vector<GameObject*> CopyDormant(const GameObject& original, Scene& scene) {
  std::vector<GameObject*> created;
  std::unordered_map<const Object*, Object*> remap;
  std::vector<std::pair<const GameObject*, GameObject*>> pairs;
  UndoCopy undo;
  // Every object first, so that every reference into the hierarchy has its copy to point at.
  std::vector<std::pair<const GameObject*, GameObject*>> pending{{&original, nullptr}};
  while (!pending.empty()) {
    // The pair is copied out, not bound by reference, because pop_back destroys the element it
    // came from.
    auto [source, parent] = pending.back();
    pending.pop_back();
    GameObject& copy = CreateDormantObject(source->name, scene);
    if (parent)
      copy.transform.SetParent(&parent->transform, false);
    else
      undo.root = &copy;
    created.push_back(&copy);
    CopyObjectShell(*source, copy);
    remap[source] = &copy;
    remap[&source->transform] = &copy.transform;
    pairs.emplace_back(source, &copy);
    const auto& children = source->transform.Children();
    // The stack is last in, first out, so children are pushed in reverse: for A and B, B goes in
    // first and A comes out first, followed by A's own children and then B. Siblings are therefore
    // attached in their original order.
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.emplace_back(&(*it)->gameObject, &copy);
  }
  std::vector<std::pair<Component*, Component*>> components;
  for (auto& [source, copy] : pairs) {
    for (const auto& c : source->Components()) {
      // The copy got its Transform when the object was created, and CopyObjectShell has already
      // set its placement.
      if (c.get() == &source->transform) continue;
      const Component& component = *c;
      const ComponentType* type = ComponentRegistry::Find(typeid(component));
      if (!type || !type->addDormant)
        throw DataError("Cannot copy " + c->Describe() + ": its component type is not registered");
      Component& made = type->addDormant(*copy);
      if (!c->Enabled()) made.SetEnabled(false);
      // Every component is mapped before any field is played back, so a reference to a component
      // of a later object, or two components that refer to each other, resolve to the copies.
      remap[c.get()] = &made;
      components.emplace_back(c.get(), &made);
    }
  }
  FieldTape tape;
  for (auto& [source, made] : components) {
    // One tape serves all components; without clearing it, the entries of the previous component
    // would be played into this one.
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

// ===================================================================================
// Blueprints
// ===================================================================================

std::shared_ptr<const Blueprint> Blueprint::Record(const std::vector<GameObject*>& built) {
  // A null result means that the hierarchy cannot be held as a blueprint: nothing was built, it is
  // not a single tree with parents listed first, a component type is not registered, or a
  // reference leads outside.
  if (built.empty()) return nullptr;
  auto blueprint = std::make_shared<Blueprint>();
  // The copy's table: each object and its transform, then every component in order.
  std::unordered_map<const Object*, std::int32_t> place;
  for (std::size_t i = 0; i < built.size(); ++i) {
    // Object i takes slot 2i and its transform slot 2i+1; components follow from 2 * built.size().
    // With three objects, the last one has slots 4 and 5 and the first component slot 6. Build
    // fills its table by the same layout.
    place[built[i]] = static_cast<std::int32_t>(2 * i);
    place[&built[i]->transform] = static_cast<std::int32_t>(2 * i + 1);
  }
  std::vector<const Component*> sources;
  for (std::size_t i = 0; i < built.size(); ++i) {
    const GameObject& o = *built[i];
    Node node;
    node.name = o.name;
    node.tag = o.tag;
    node.sceneId = o.sceneId;
    node.layer = o.layer;
    node.active = o.ActiveSelf();
    node.position = o.transform.LocalPosition();
    node.rotation = o.transform.LocalRotation();
    node.scale = o.transform.LocalScale();
    node.sourceFile = o.sourceFile;
    if (const Transform* parent = o.transform.Parent()) {
      auto it = place.find(&parent->gameObject);
      // The first object must be the root, so it is refused if it has any parent, and so is a
      // parent that is not in the list.
      if (it == place.end() || i == 0) return nullptr;
      // The slot of an object is twice its position, so slot 4 gives node 2.
      node.parent = it->second / 2;
      if (node.parent >= static_cast<int>(i)) return nullptr;  // parents are made first
    } else if (i != 0) {
      return nullptr;  // one hierarchy only
    }
    node.firstPart = blueprint->_parts.size();
    // Starts at 1 because component 0 is the Transform, whose placement is already in the node.
    for (std::size_t k = 1; k < o.Components().size(); ++k) {
      const Component& c = *o.Components()[k];
      Part part;
      part.type = ComponentRegistry::Find(typeid(c));
      if (!part.type || !part.type->addDormant) return nullptr;
      part.enabled = c.Enabled();
      // Taken before the push_back, so the current size is the index this part is about to get.
      place[&c] = static_cast<std::int32_t>(2 * built.size() + blueprint->_parts.size());
      blueprint->_parts.push_back(std::move(part));
      sources.push_back(&c);
    }
    node.partCount = blueprint->_parts.size() - node.firstPart;
    blueprint->_nodes.push_back(std::move(node));
  }
  // Components are counted by creation: a later object's components came after it.
  for (std::size_t p = 0; p < sources.size(); ++p) {
    FieldTape tape;
    tape.Record(const_cast<Component&>(*sources[p]));
    for (FieldTape::Entry& e : tape.Entries()) {
      if (!e.target) continue;
      auto it = place.find(e.target);
      if (it == place.end()) return nullptr;  // refers outside: copy from the file instead
      // The index replaces the pointer, so the tape does not depend on the recorded objects
      // staying alive.
      e.index = it->second;
      e.target = nullptr;
    }
    blueprint->_parts[p].tape = std::move(tape.Entries());
  }
  return blueprint;
}

// Leaves the blueprint unchanged, so it can be built from repeatedly. The objects come back
// dormant, in the recorded order.
std::vector<GameObject*> Blueprint::Build(Scene& scene) const {
  std::vector<GameObject*> created;
  created.reserve(_nodes.size());
  std::vector<Object*> table(2 * _nodes.size() + _parts.size(), nullptr);
  std::vector<Component*> made(_parts.size(), nullptr);
  UndoCopy undo;
  for (std::size_t i = 0; i < _nodes.size(); ++i) {
    const Node& node = _nodes[i];
    GameObject& copy = CreateDormantObject(node.name, scene);
    // Record accepted only parents with a smaller index, so created already holds the parent here.
    if (node.parent >= 0)
      copy.transform.SetParent(&created[static_cast<std::size_t>(node.parent)]->transform, false);
    else
      undo.root = &copy;
    created.push_back(&copy);
    table[2 * i] = &copy;
    table[2 * i + 1] = &copy.transform;
    for (std::size_t p = node.firstPart; p < node.firstPart + node.partCount; ++p) {
      Component& c = _parts[p].type->addDormant(copy);
      if (!_parts[p].enabled) c.SetEnabled(false);
      made[p] = &c;
      table[2 * _nodes.size() + p] = &c;
    }
    copy.tag = node.tag;
    copy.layer = node.layer;
    copy.sceneId = node.sceneId;
    copy.sourceFile = node.sourceFile;
    copy.SetActive(node.active);
    copy.transform.SetLocalPosition(node.position);
    copy.transform.SetLocalRotation(node.rotation);
    copy.transform.SetLocalScale(node.scale);
  }
  // Nothing needs remapping by pointer: Record turned every target into an index, and entries
  // without one have a null target, which Mapped returns before it reaches this map.
  static const std::unordered_map<const Object*, Object*> kNoRemap;
  // Fields wait until the table is complete, since a component may refer to one that is made after
  // it.
  for (std::size_t p = 0; p < _parts.size(); ++p) {
    const Component* shown = made[p];
    const std::function<std::string()> where = [&] {
      return "copy of '" + _nodes.front().name + "': object '" + shown->gameObject.name + "', component " +
             shown->TypeName();
    };
    TapePlayer player(_parts[p].tape, kNoRemap, where, &table);
    made[p]->Fields(player);
    player.Finish();
  }
  undo.root = nullptr;
  return created;
}

}  // namespace engine_detail

// Reading and writing component fields as JSON for scene files, dumps and object copies.
// The reader is strict because a level maker's typo should stop the load with a message
// that points at the line to fix, not leave a field silently at its default.
#include "platform/files/JsonFieldVisitors.h"

#include "platform/base/Compat.h"
#include "platform/base/JsonText.h"
#include "platform/base/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

using nlohmann::json;

namespace scenefiles_detail {

// Adds the parts from the outside in and leaves out those that are empty, so a place known only by
// its file still reads well. With all four set it gives: level.json: Door, component Lock, field
// "speed".
std::string Where::Text() const {
  std::string text = file;
  if (!object.empty()) text += ": " + object;
  if (!component.empty()) text += ", component " + component;
  if (!field.empty()) text += ", field \"" + field + "\"";
  return text;
}

// Always throws, so the code after a call to it may count on the condition it tested.
void Fail(const Where& where, const std::string& message) { throw DataError(where.Text() + ": " + message); }

// The parser by itself accepts a key given twice and keeps one value, so a callback follows the
// nesting during the parse and throws at the second one. Syntax errors come from json::parse as
// its own exception type, not as DataError.
json ParseWithoutDuplicateKeys(const std::string& text, const std::string& source) {
  // The parser would take a NUL for the end of the text and drop what follows unseen.
  if (std::string nul = json_text::NulByte(text); !nul.empty()) throw DataError(source + ": " + nul);
  // A shorter body means a byte order mark was cut off. That is only logged: the parse below gets
  // the whole text and skips the mark itself.
  if (json_text::Body(text).size() != text.size())
    Debug::LogOnce(source + ": starts with a UTF-8 byte order mark; read it as if it had none");
  struct Open {
    bool isList = false;
    std::string key;  // the key the object or list is the value of (a list's, for its elements)
    // Kept for each open object, so the same key in two sibling objects or in a nested one is no
    // duplicate.
    std::set<std::string> keys;
  };
  std::vector<Open> open;  // the objects and lists being read, outermost first
  std::string pendingKey;  // the key whose value comes next
  // The callback only watches: it returns true for each event, so no value is dropped from the
  // result.
  json::parser_callback_t check = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        // An element of a list has no key of its own and takes the list's. pendingKey would be
        // wrong there: in "objects": [{"name": "a"}, {"name": "b"}] it still holds "name" when the
        // second object starts.
        open.push_back(Open{event == json::parse_event_t::array_start,
                            !open.empty() && open.back().isList ? open.back().key : pendingKey, {}});
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        if (!open.empty()) open.pop_back();
        break;
      case json::parse_event_t::key: {
        pendingKey = parsed.get<std::string>();
        // The insert does the test: it reports false when this object already had the key. Only
        // then does the code go on to build the message.
        if (open.empty() || open.back().isList || open.back().keys.insert(pendingKey).second) break;
        std::string inside;
        // Lists are skipped because their element objects carry the same key, which would
        // otherwise show twice. A duplicate in an object under "components" in an element of
        // "objects" is reported inside "objects" > "components".
        for (const Open& o : open)
          if (!o.isList && !o.key.empty()) inside += (inside.empty() ? "" : " > ") + ("\"" + o.key + "\"");
        throw DataError(source + ": duplicate key \"" + pendingKey + "\" in one object" +
                        (inside.empty() ? std::string(" at the top level") : " inside " + inside) +
                        "; only one of them would count");
      }
      default: break;
    }
    return true;
  };
  return json::parse(text, check);
}

// Words for error messages. Whole numbers and fractions are told apart because the integer visits
// refuse 3.0 although it has a whole value.
std::string KindOf(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "true/false";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "a list";
    case json::value_t::object: return "an object";
    case json::value_t::number_float: return "a number with a fraction";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "a whole number";
    default: return "an unsupported value";
  }
}

// JSON has no infinity or NaN, so those become null.
json FloatJson(float value) {
  if (!std::isfinite(value)) return nullptr;
  char buffer[64];
  // Going through text avoids the digits that widening a float brings out: 0.1f cast to double
  // would be written as 0.10000000149011612, while "0.1" read back as a double is written as 0.1.
  auto [end, ec] = compat::FloatToChars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return static_cast<double>(value);
  *end = '\0';
  // The size limit in the test below keeps the cast within the range of int64; a larger whole
  // value such as 1e20 stays floating point. Negative zero comes out as plain 0.
  const double shortest = std::strtod(buffer, nullptr);
  // Whole values stay whole numbers in the text ("3", not "3.0").
  if (std::floor(shortest) == shortest && std::fabs(shortest) < 1e15) return static_cast<std::int64_t>(shortest);
  return shortest;
}

// Writes a rotation as three angles in degrees, the form the Quaternion visit of the reader takes,
// each rounded to thousandths and brought into 0 up to but not including 360.
json EulerJson(const Quaternion& q) {
  const Vector3 e = Math::EulerAngles(q);
  json out = json::array();
  for (int i = 0; i < 3; ++i) {
    // Rounding comes before the wrap so that a value just under a full turn ends at zero: 359.9999
    // rounds to 360 and fmod makes it 0. An angle of -90.0004 rounds to -90 and becomes 270.
    double d = std::round(static_cast<double>(e[i]) * 1000.0) / 1000.0;
    d = std::fmod(d, 360.0);
    if (d < 0) d += 360.0;
    if (d >= 360.0 || d == 0.0) d = 0.0;  // also turns -0 into 0
    out.push_back(FloatJson(static_cast<float>(d)));
  }
  return out;
}

// The registered name comes first because scene files know types by it. The demangled C++ name is
// the last resort for a type that is neither registered nor a Transform.
std::string ComponentTypeName(const Component& component) {
  if (const ComponentType* type = ComponentRegistry::Find(typeid(component))) return type->name;
  if (dynamic_cast<const Transform*>(&component)) return "Transform";
  return DemangledTypeName(typeid(component).name());
}

// =====================================================================================
// Reader
// =====================================================================================

JsonLoadVisitor::JsonLoadVisitor(const json& fields, Where where, LoadContext& context, const Scope& scope,
                                 std::set<std::string> reservedKeys)
    : _where(std::move(where)), _context(context), _scope(scope), _reserved(std::move(reservedKeys)) {
  // The bottom frame stands for the component's own fields and has an empty path, so names at this
  // level get no prefix. It points into the caller's JSON, which must outlive the visitor.
  _stack.push_back(Frame{&fields, false, 0, "", {}, {}});
}

// Compares the keys in the file with those that Take handed out, so it gives a true answer only
// after all fields of the frame have been visited. The message lists the names asked for, in the
// order of the visits.
void JsonLoadVisitor::CheckUnknown(const Frame& frame, const std::set<std::string>& reserved) {
  for (auto it = frame.node->begin(); it != frame.node->end(); ++it) {
    if (frame.used.count(it.key()) || reserved.count(it.key())) continue;
    std::string known;
    for (const auto& k : frame.known) known += (known.empty() ? "" : ", ") + k;
    _where.field = frame.path.empty() ? it.key() : frame.path + "." + it.key();
    Fail(_where, "unknown field (known fields: " + (known.empty() ? std::string("none") : known) + ")");
  }
}

// To be called after the last visit. A stack deeper than one frame means a Begin without its End,
// which is a mistake in the visiting code and not in the data, hence logic_error instead of
// DataError.
void JsonLoadVisitor::Finish() {
  if (_stack.size() != 1) throw std::logic_error("JsonLoadVisitor: unbalanced lists or records");
  CheckUnknown(_stack.back(), _reserved);
}

// Each visit gets its value here. Null means the file lacks the field, and the visits then leave
// the variable as it was. A JSON null is a value and not an absence: the reference visits take it
// as "none", while numbers, strings and lists refuse it.
const json* JsonLoadVisitor::Take(const char* name) {
  Frame& frame = _stack.back();
  if (frame.isList) {
    const std::size_t index = frame.next++;
    // In a list the name is ignored and each call uses up one element. The path is set before the
    // bounds check so that later messages can name it: the second element of "waves" is
    // "waves[1]", and a field of a record there is "waves[1].count".
    _where.field = frame.path + "[" + std::to_string(index) + "]";
    if (index >= frame.node->size()) return nullptr;
    return &(*frame.node)[index];
  }
  const std::string key = name ? name : "";
  _where.field = frame.path.empty() ? key : frame.path + "." + key;
  // Noted before the lookup, so that a field the file leaves out still appears among the known
  // fields of an error message.
  frame.known.push_back(key);
  auto it = frame.node->find(key);
  if (it == frame.node->end()) return nullptr;
  frame.used.insert(key);
  return &*it;
}

// Rejects a field with a message from the caller. The path is built anew from the frame because
// _where may still name a nested field visited since; within a list it names the list as a whole.
void JsonLoadVisitor::Refuse(const char* name, const std::string& message) {
  const Frame& frame = _stack.back();
  const std::string key = name ? name : "";
  _where.field = frame.path.empty() ? key : frame.isList ? frame.path : frame.path + "." + key;
  Fail(_where, message);
}

// Throws through Fail, so the visits read the value right after this check without a return in
// between.
void JsonLoadVisitor::Wrong(const json& value, const char* expected) {
  Fail(_where, std::string("expected ") + expected + ", got " + KindOf(value));
}

void JsonLoadVisitor::Visit(const char* name, bool& value) {
  const json* v = Take(name);
  if (!v) return;
  if (!v->is_boolean()) Wrong(*v, "true or false");
  value = v->get<bool>();
}

void JsonLoadVisitor::Visit(const char* name, int& value) {
  const json* v = Take(name);
  if (!v) return;
  if (!v->is_number_integer()) Wrong(*v, "a whole number");
  // An unsigned value above INT64_MAX has to be caught before the conversion: 18446744073709551615
  // would turn into -1 and then pass the range test for int.
  const bool huge = v->is_number_unsigned() && v->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX);
  const auto wide = huge ? std::int64_t{0} : v->get<std::int64_t>();
  if (huge || wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
    Fail(_where, "whole number " + v->dump() + " is out of range");
  value = static_cast<int>(wide);
}

void JsonLoadVisitor::Visit(const char* name, std::int64_t& value) {
  const json* v = Take(name);
  if (!v) return;
  if (!v->is_number_integer()) Wrong(*v, "a whole number");
  // The same guard as for int, but here it is the only range check needed, since a signed JSON
  // number already fits.
  if (v->is_number_unsigned() && v->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
    Fail(_where, "whole number " + v->dump() + " is out of range");
  value = v->get<std::int64_t>();
}

namespace {
/// A JSON number as a float; one beyond float range would load as infinity, which no
/// dump can write back, so it is refused here with the field's name.
float FiniteFloat(const json& v, const Where& where) {
  const float f = v.get<float>();
  if (!std::isfinite(f)) Fail(where, "number " + v.dump() + " is out of range for a float");
  return f;
}
}  // namespace

void JsonLoadVisitor::Visit(const char* name, float& value) {
  const json* v = Take(name);
  if (!v) return;
  // Whole numbers pass too, so a file may say 3 for 3.0.
  if (!v->is_number()) Wrong(*v, "a number");
  value = FiniteFloat(*v, _where);
}

void JsonLoadVisitor::Visit(const char* name, std::string& value) {
  const json* v = Take(name);
  if (!v) return;
  if (!v->is_string()) Wrong(*v, "a string");
  value = v->get<std::string>();
}

// Reads exactly N numbers into out. If the field is absent, out stays as the caller filled it,
// which is why the vector visits load their current values first.
template <int N> void JsonLoadVisitor::Floats(const char* name, float* out) {
  const json* v = Take(name);
  if (!v) return;
  // Indexed by N itself; the two blanks only fill the places of 0 and 1.
  static const char* const kExpected[] = {"", "", "a list of 2 numbers", "a list of 3 numbers", "a list of 4 numbers"};
  if (!v->is_array() || v->size() != N) Wrong(*v, kExpected[N]);
  for (int i = 0; i < N; ++i) {
    if (!(*v)[i].is_number()) Fail(_where, std::string("expected ") + kExpected[N] + ", element " + std::to_string(i) +
                                               " is " + KindOf((*v)[i]));
  }
  // A failure here may leave out half written, but out is the caller's local array and the
  // exception passes before it is copied to the field.
  for (int i = 0; i < N; ++i) out[i] = FiniteFloat((*v)[i], _where);
}

void JsonLoadVisitor::Visit(const char* name, Vector2& value) {
  float f[2] = {value.x, value.y};
  Floats<2>(name, f);
  value = {f[0], f[1]};
}
void JsonLoadVisitor::Visit(const char* name, Vector3& value) {
  float f[3] = {value.x, value.y, value.z};
  Floats<3>(name, f);
  value = {f[0], f[1], f[2]};
}
void JsonLoadVisitor::Visit(const char* name, Vector4& value) {
  float f[4] = {value.x, value.y, value.z, value.w};
  Floats<4>(name, f);
  value = {f[0], f[1], f[2], f[3]};
}

// Takes three angles, not the four parts of the quaternion, to match what EulerJson writes.
void JsonLoadVisitor::Visit(const char* name, Quaternion& value) {
  const json* v = Take(name);
  if (!v) return;
  if (!v->is_array() || v->size() != 3 || !(*v)[0].is_number() || !(*v)[1].is_number() || !(*v)[2].is_number())
    Wrong(*v, "Euler angles in degrees, a list of 3 numbers");
  value = Math::Euler({FiniteFloat((*v)[0], _where), FiniteFloat((*v)[1], _where), FiniteFloat((*v)[2], _where)});
}

namespace {
// Reads two hex digits at `at`; the caller must have checked that the string reaches that far. The
// end pointer is compared because from_chars stops quietly at the first wrong character: "1g"
// would otherwise count as 1. "80" gives 128 / 255, about 0.502.
bool HexByte(const std::string& s, std::size_t at, float& out) {
  unsigned byte = 0;
  auto [p, ec] = std::from_chars(s.data() + at, s.data() + at + 2, byte, 16);
  if (ec != std::errc() || p != s.data() + at + 2) return false;
  out = static_cast<float>(byte) / 255.0f;
  return true;
}
}  // namespace

void JsonLoadVisitor::Visit(const char* name, Color& value) {
  const json* v = Take(name);
  if (!v) return;
  constexpr const char* kExpected = "a colour: [r, g, b] or [r, g, b, a] in 0..1, or \"#rrggbb\" / \"#rrggbbaa\"";
  if (v->is_string()) {
    const std::string s = v->get<std::string>();
    // Parsed into a local so that a bad digit leaves the field untouched. With "#rrggbb" the alpha
    // is never written and keeps what a new Color has.
    Color c;
    // The length test must come first, since HexByte does not check bounds.
    const bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' && HexByte(s, 1, c.r) && HexByte(s, 3, c.g) &&
                    HexByte(s, 5, c.b) && (s.size() == 7 || HexByte(s, 7, c.a));
    if (!ok) Fail(_where, std::string("expected ") + kExpected + ", got \"" + s + "\"");
    value = c;
    return;
  }
  if (!v->is_array() || (v->size() != 3 && v->size() != 4)) Wrong(*v, kExpected);
  // Alpha starts at 1, so a list of three numbers gives an opaque colour.
  float f[4] = {0, 0, 0, 1};
  for (std::size_t i = 0; i < v->size(); ++i) {
    if (!(*v)[i].is_number()) Wrong(*v, kExpected);
    f[i] = FiniteFloat((*v)[i], _where);
  }
  value = Color(f[0], f[1], f[2], f[3]);
}

void JsonLoadVisitor::Visit(const char* name, Prefab& value) {
  const json* v = Take(name);
  if (!v) return;
  // Null and the empty string both mean "no prefab" and overwrite a default, unlike an absent
  // field, which keeps it.
  if (v->is_null() || (v->is_string() && v->get<std::string>().empty())) {
    value = Prefab{};
    return;
  }
  if (!v->is_string()) Wrong(*v, "a template (\"template:Name\") or an object (\"#id\")");
  const std::string text = v->get<std::string>();
  if (text.rfind("template:", 0) == 0) {
    // Nine is the length of "template:". The name goes through CheckTemplate with the current
    // place before the field is set.
    const std::string templateName = text.substr(9);
    _context.CheckTemplate(templateName, _where);
    value = Prefab::FromTemplate(templateName);
    return;
  }
  if (text.empty() || (text[0] != '#' && text[0] != '@'))
    Fail(_where, "expected a template (\"template:Name\") or an object (\"#id\"), got \"" + text + "\"");
  // The field is emptied now and filled when the reference resolves. The pending entry holds its
  // address, so the variable must not move until then; a vector of prefabs, for example, must not
  // grow in between.
  value = Prefab{};
  PendingRef ref;
  ref.kind = PendingRef::Kind::Prefab;
  ref.prefab = &value;
  Defer(std::move(ref), text);
}

void JsonLoadVisitor::Visit(const char* name, ActionRef& value) {
  const json* v = Take(name);
  if (!v) return;
  if (v->is_null() || (v->is_string() && v->get<std::string>().empty())) {
    value = ActionRef{};
    return;
  }
  if (!v->is_string()) Wrong(*v, "an action \"#id/Type.Method\"");
  const std::string text = v->get<std::string>();
  if (text.empty() || (text[0] != '#' && text[0] != '@'))
    Fail(_where, "expected an action \"#id/Type.Method\", got \"" + text + "\"");
  // As with a prefab, the address of the field is kept until the reference resolves. Only the
  // first character is checked here; the rest of the text is stored as it stands.
  value = ActionRef{};
  PendingRef ref;
  ref.kind = PendingRef::Kind::Action;
  ref.action = &value;
  Defer(std::move(ref), text);
}

// The stored number is the position in names, so names must follow the enum's values from 0
// without gaps. With names A, B, C the text "B" stores 1. The match is exact, including case, and
// a number in the file is refused.
void JsonLoadVisitor::VisitEnum(const char* name, int& value, std::span<const char* const> names) {
  const json* v = Take(name);
  if (!v) return;
  std::string list;
  for (const char* n : names) list += (list.empty() ? "" : ", ") + std::string(n);
  if (!v->is_string()) Wrong(*v, ("one of the names " + list).c_str());
  const std::string text = v->get<std::string>();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (text == names[i]) {
      value = static_cast<int>(i);
      return;
    }
  }
  Fail(_where, "\"" + text + "\" is not one of " + list);
}

void JsonLoadVisitor::VisitRef(const char* name, const RefSlot& slot) {
  const json* v = Take(name);
  if (!v) return;
  if (v->is_null() || (v->is_string() && v->get<std::string>().empty())) {
    slot.Clear();
    return;
  }
  if (!v->is_string()) Wrong(*v, "a reference \"#id\" or \"#id/Type\"");
  const std::string text = v->get<std::string>();
  // Reading the first character is fine because the empty string has already returned above.
  if (text[0] != '#' && text[0] != '@')
    Fail(_where, "expected a reference \"#id\" or \"#id/Type\", got \"" + text + "\"");
  slot.Clear();
  PendingRef ref;
  ref.kind = PendingRef::Kind::Slot;
  // The pending reference outlives this call, so it takes a clone of its own and does not point at
  // the caller's slot.
  ref.slot = slot.Clone();
  Defer(std::move(ref), text);
}

void JsonLoadVisitor::RequireRef(const char* name, const RefSlot& slot) {
  // Named as the visit just made named it, whether the file held the field or not.
  const Frame& frame = _stack.back();
  // A copy, because the next visit overwrites _where.field. In a list the path must come from
  // there: Take has already moved the frame's index past the element.
  Where where = _where;
  const std::string key = name ? name : "";
  where.field = frame.isList ? _where.field : (frame.path.empty() ? key : frame.path + "." + key);
  _context.AddRequired({slot.Clone(), std::move(where)});
}

// References resolve once the whole file is built, so they may point forwards.
void JsonLoadVisitor::Defer(PendingRef ref, const std::string& text) {
  ref.text = text;
  // Only the address of the scope is stored, so the scope must live until the references resolve.
  // The place is copied, which lets a late failure still name the right field.
  ref.scope = &_scope;
  ref.where = _where;
  _context.AddPending(std::move(ref));
}

// No value means the field is absent: the caller keeps its list and must not call EndList, as no
// frame was pushed. Zero means an empty list that is open and needs its EndList.
std::optional<std::size_t> JsonLoadVisitor::BeginList(const char* name, std::size_t) {
  const json* v = Take(name);
  if (!v) {
    if (_stack.back().isList) {
      // A list element that is absent: keep the caller's loop balanced with an empty list.
      static const json kEmpty = json::array();
      _stack.push_back(Frame{&kEmpty, true, 0, _where.field, {}, {}});
      return 0;
    }
    return std::nullopt;
  }
  if (!v->is_array()) Wrong(*v, "a list");
  // The frame starts with the path Take has just built, so the elements are named after this list.
  _stack.push_back(Frame{v, true, 0, _where.field, {}, {}});
  return v->size();
}

void JsonLoadVisitor::EndList() { _stack.pop_back(); }

// False means the record is absent: its fields keep their values and EndRecord must not follow.
bool JsonLoadVisitor::BeginRecord(const char* name) {
  const json* v = Take(name);
  if (!v) return false;
  if (!v->is_object()) Wrong(*v, "an object of fields");
  _stack.push_back(Frame{v, false, 0, _where.field, {}, {}});
  return true;
}

void JsonLoadVisitor::EndRecord() {
  // The check comes before the pop because the frame holds the names that were used. The set is
  // empty because reserved keys are allowed only at the top level.
  CheckUnknown(_stack.back(), {});
  _stack.pop_back();
}

// =====================================================================================
// Writer
// =====================================================================================

void DumpIds::Assign(const std::vector<const GameObject*>& roots) {
  // Walks the trees with a stack instead of recursion, parents before children. Roots and children
  // are pushed in reverse so that they come off in their own order: roots A (children B and C) and
  // D give A, B, C, D.
  std::vector<const GameObject*> order;
  std::vector<const GameObject*> pending(roots.rbegin(), roots.rend());
  while (!pending.empty()) {
    const GameObject* o = pending.back();
    pending.pop_back();
    order.push_back(o);
    const auto& children = o->transform.Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(&(*it)->gameObject);
  }
  // Ids that objects already carry are kept (first come first served); the rest get
  // generated ones that collide with none of them.
  std::set<std::string> taken;
  // An id with one of these characters would be misread in a reference such as "#id/Type.Method",
  // so its object gets a generated one. The insert stands last so that only usable ids are
  // reserved; the second of two equal ids fails it.
  for (const GameObject* o : order)
    if (!o->sceneId.empty() && o->sceneId.find_first_of("/.#@") == std::string::npos && taken.insert(o->sceneId).second)
      ids[o] = o->sceneId;
  // A second pass, because all kept ids must be known first. If some object carries "obj1", the
  // first object without an id becomes "obj2", wherever the two stand in the order.
  int counter = 0;
  for (const GameObject* o : order) {
    if (ids.count(o)) continue;
    std::string id;
    do id = "obj" + std::to_string(++counter);
    while (taken.count(id));
    taken.insert(id);
    ids[o] = id;
  }
}

// Keys already in an output object stay, and a visited field of the same name replaces its value.
// Without ids, references to objects are written as null.
JsonDumpVisitor::JsonDumpVisitor(json& out, const DumpIds* ids) : _ids(ids) {
  if (!out.is_object()) out = json::object();
  _stack.push_back(&out);
}

// Mirrors Take: in a list the name is ignored and the value is appended, in an object it is stored
// under its name.
void JsonDumpVisitor::Put(const char* name, json value) {
  json& top = *_stack.back();
  if (top.is_array())
    top.push_back(std::move(value));
  else
    top[name ? name : ""] = std::move(value);
}

void JsonDumpVisitor::Visit(const char* name, bool& value) { Put(name, value); }
void JsonDumpVisitor::Visit(const char* name, int& value) { Put(name, value); }
void JsonDumpVisitor::Visit(const char* name, std::int64_t& value) { Put(name, value); }
void JsonDumpVisitor::Visit(const char* name, float& value) {
  // The shortest text that reads back the same.
  Put(name, FloatJson(value));
}
void JsonDumpVisitor::Visit(const char* name, std::string& value) { Put(name, value); }
void JsonDumpVisitor::Visit(const char* name, Vector2& value) {
  Put(name, json::array({FloatJson(value.x), FloatJson(value.y)}));
}
void JsonDumpVisitor::Visit(const char* name, Vector3& value) {
  Put(name, json::array({FloatJson(value.x), FloatJson(value.y), FloatJson(value.z)}));
}
void JsonDumpVisitor::Visit(const char* name, Vector4& value) {
  Put(name, json::array({FloatJson(value.x), FloatJson(value.y), FloatJson(value.z), FloatJson(value.w)}));
}
void JsonDumpVisitor::Visit(const char* name, Quaternion& value) { Put(name, EulerJson(value)); }
void JsonDumpVisitor::Visit(const char* name, Color& value) {
  Put(name, json::array({FloatJson(value.r), FloatJson(value.g), FloatJson(value.b), FloatJson(value.a)}));
}

// Gives the text that the reader's reference visits accept, or null if there is no target or it
// has no id in this dump.
json JsonDumpVisitor::RefText(Object* target, bool wantComponentType) {
  if (!target) return nullptr;
  const GameObject* owner = dynamic_cast<GameObject*>(target);
  const Component* component = dynamic_cast<Component*>(target);
  if (component) owner = &component->gameObject;
  if (!owner || !_ids) return nullptr;
  auto it = _ids->ids.find(owner);
  if (it == _ids->ids.end()) return nullptr;  // outside what is dumped
  std::string text = "#" + it->second;
  // A Transform is written as its object alone, "#obj3", while another component adds its type, as
  // in "#obj3/Lock".
  if (component && wantComponentType && !dynamic_cast<const Transform*>(component))
    text += "/" + ComponentTypeName(*component);
  return text;
}

void JsonDumpVisitor::Visit(const char* name, Prefab& value) {
  // The template name wins if both are set; an object is written only when there is none.
  if (!value.templateName.empty())
    Put(name, "template:" + value.templateName);
  else
    Put(name, RefText(value.object.Get(), false));
}

void JsonDumpVisitor::Visit(const char* name, ActionRef& value) {
  json target = RefText(value.target.Get(), true);
  // An action needs both parts, so a lost target or an empty method writes null, which the reader
  // takes as no action.
  if (target.is_null() || value.method.empty()) {
    Put(name, nullptr);
    return;
  }
  Put(name, target.get<std::string>() + "." + value.method);
}

void JsonDumpVisitor::VisitEnum(const char* name, int& value, std::span<const char* const> names) {
  // The reverse of the reader's lookup. The test for a negative value comes first, since the cast
  // would make it a huge index.
  if (value >= 0 && static_cast<std::size_t>(value) < names.size())
    Put(name, names[static_cast<std::size_t>(value)]);
  else
    Put(name, value);  // not a named value: shown as is (a reload will refuse it)
}

void JsonDumpVisitor::VisitRef(const char* name, const RefSlot& slot) { Put(name, RefText(slot.Current(), true)); }

std::optional<std::size_t> JsonDumpVisitor::BeginList(const char* name, std::size_t currentSize) {
  Put(name, json::array());
  json& top = *_stack.back();
  // Points at the list just stored inside its parent. This stays valid until EndList because Put
  // changes only the top of the stack, so the parent cannot grow and move its elements meanwhile.
  _stack.push_back(top.is_array() ? &top.back() : &top[name ? name : ""]);
  // The caller's own size comes back, so its loop visits each element it holds. A value is
  // returned even for an empty list, so EndList is always due.
  return currentSize;
}
void JsonDumpVisitor::EndList() { _stack.pop_back(); }

// Always true, so the caller visits the fields and calls EndRecord; a record without fields is
// written as an empty object. The pointer pushed here is valid for the same reason as in
// BeginList.
bool JsonDumpVisitor::BeginRecord(const char* name) {
  Put(name, json::object());
  json& top = *_stack.back();
  _stack.push_back(top.is_array() ? &top.back() : &top[name ? name : ""]);
  return true;
}
void JsonDumpVisitor::EndRecord() { _stack.pop_back(); }

}  // namespace scenefiles_detail

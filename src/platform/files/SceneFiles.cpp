// Scene and template files to objects and back: the loader builds every object dormant,
// reads every field, then resolves references once all ids of the file are known, so a
// reference may point forwards. Any error undoes what was built and names file, object
// and field. Template files are parsed once and kept.
//
// [SECTION] reading files      names, parsing a file once into a shared tree
// [SECTION] the template cache the files one engine has read
// [SECTION] the builder        objects, components, fields and placement from a tree
// [SECTION] references         "#id", "#id/Type", "#id/Type.Method", resolved last
// [SECTION] load and dump      a scene file into a scene, objects back into the format
// [SECTION] entry points       what SceneFiles.h offers
#include "platform/files/SceneFiles.h"

#include "platform/base/Context.h"

#include "platform/core/GameObject.h"
#include "platform/files/JsonFieldVisitors.h"
#include "platform/core/Object.h"
#include "platform/core/ObjectCopy.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

using nlohmann::json;
using namespace scenefiles_detail;
namespace fs = std::filesystem;

namespace SceneFiles {

// [SECTION] reading files ----------------------------------------------------------------------

namespace {

// Stops a name before it becomes part of a path: "Level_2" passes, while a name holding a slash, a
// dot or a leading digit throws DataError. `what` only supplies the word for the message, "scene"
// or "template".
void CheckName(std::string_view name, const char* what) {
  if (!SceneManager::IsValidSceneName(name))
    throw DataError(std::string("Refused ") + what + " name \"" + std::string(name) +
                    "\": only plain identifiers (letters, digits and _, not starting with a digit) are allowed");
}

// A parsed document with the path it came from. The path goes into error messages and becomes the
// `sourceFile` of the objects built from it.
struct ParsedFile {
  std::string path;
  json doc;
};

// Reads the whole file into memory before parsing, and turns each failure it detects into a
// DataError that starts with the path. An empty file yields an empty string, which is not valid
// JSON, so it ends as "bad JSON" rather than as "not found".
std::shared_ptr<const ParsedFile> ReadJsonFile(const fs::path& path, const char* what) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw DataError(path.string() + ": " + what + " file not found or not readable");
  std::stringstream buffer;
  buffer << in.rdbuf();
  auto file = std::make_shared<ParsedFile>();
  file->path = path.string();
  try {
    file->doc = ParseWithoutDuplicateKeys(buffer.str(), file->path);
  } catch (const json::exception& e) {
    // Only the text up to the first "] " is cut, so brackets later in the message stay. A message
    // without that mark is passed on whole.
    std::string message = e.what();
    // nlohmann's text reads "[json.exception.parse_error.101] parse error at line 3, column 5: ..."
    if (auto cut = message.find("] "); cut != std::string::npos) message = message.substr(cut + 2);
    throw DataError(file->path + ": bad JSON: " + message);
  }
  if (!file->doc.is_object()) throw DataError(file->path + ": expected a JSON object at the top level");
  return file;
}

}  // namespace

// [SECTION] the template cache -----------------------------------------------------------------

struct TemplateCache::Impl {
  std::map<std::string, std::shared_ptr<const ParsedFile>> files;  // by path
  std::set<std::string> checked;  // templates whose trial copy has been built (or is being built)
  /// Templates recorded at their first copy (null: not recordable), by path like `files`.
  std::map<std::string, std::shared_ptr<const engine_detail::Blueprint>> blueprints;
  /// Scene files whose trial build passed, as they read then, by path: a level loaded
  /// again from an unchanged file is not built twice (its templates are kept here too).
  std::map<std::string, std::shared_ptr<const ParsedFile>> validScenes;
};

namespace {

TemplateCache::Impl& Cache() {
  TemplateCache* cache = RequireContext("scene files").templates;
  if (!cache) context_detail::ThrowNoEngine("scene files");
  return cache->Internal();
}

}  // namespace

TemplateCache::TemplateCache() : _impl(std::make_unique<Impl>()) {}
TemplateCache::~TemplateCache() = default;
void TemplateCache::Clear() {
  _impl->files.clear();
  _impl->checked.clear();
  _impl->blueprints.clear();
  _impl->validScenes.clear();
}

namespace {

std::map<std::string, std::shared_ptr<const ParsedFile>>& TemplateFiles() { return Cache().files; }
std::set<std::string>& CheckedTemplates() { return Cache().checked; }
std::map<std::string, std::shared_ptr<const engine_detail::Blueprint>>& Blueprints() { return Cache().blueprints; }

/// The parsed template file, read and shape-checked on first use.
std::shared_ptr<const ParsedFile> LoadTemplateFile(std::string_view name) {
  // TemplatePath also checks the name, so a bad one throws here before the cache or the disk is
  // touched.
  const fs::path path = TemplatePath(name);
  auto& cache = TemplateFiles();
  if (auto it = cache.find(path.string()); it != cache.end()) return it->second;
  auto file = ReadJsonFile(path, "template");
  // The shape is checked before the file enters the cache. A faulty file is therefore not kept,
  // and the next request reads it from disk again.
  for (const auto& item : file->doc.items())
    if (item.key() != "object")
      throw DataError(file->path + ": unknown top-level key \"" + item.key() + "\" (a template holds one \"object\")");
  auto it = file->doc.find("object");
  if (it == file->doc.end() || !it->is_object())
    throw DataError(file->path + ": a template file holds one object under \"object\"");
  cache[path.string()] = file;
  return file;
}

// [SECTION] the builder -----------------------------------------------------------------------

std::string Describe(const std::string& path, const std::string& id) {
  std::string text = "object '" + path + "'";
  if (!id.empty()) text += " (id \"" + id + "\")";
  return text;
}

// A plain object lists "components". An instance takes "overrides" in their place, because its
// components come from the template. The key "template" decides which of the two sets applies.
const std::set<std::string> kObjectKeys{"id", "name", "layer", "tag", "active", "transform", "components", "children"};
const std::set<std::string> kInstanceKeys{"template", "id",        "name",      "layer",   "tag",
                                          "active",   "transform", "overrides", "children"};

/// One load: a scene file or a template copy.
class Builder final : public LoadContext {
 public:
  // Objects go straight into `scene` as they are built. Until Commit is called the builder counts
  // them as its own and its destructor takes them down again.
  explicit Builder(Scene& scene) : _scene(scene) {}

  // Runs on the normal path too: after Commit it does nothing, otherwise it destroys the roots. A
  // trial build relies on this by never committing.
  ~Builder() override {
    if (_committed) return;
    // Undo a half-built load: roots last-made first, so nothing is left in the scene.
    engine_detail::DestroyImmediate(_roots);
  }

  // Hands over the created objects in build order, children included, and lets go of them. It has
  // to be the last step, after ResolveAll, since an error thrown later would no longer be undone.
  std::vector<GameObject*> Commit() {
    _committed = true;
    return std::move(_created);
  }

  void AddPending(PendingRef ref) override { _pending.push_back(std::move(ref)); }
  void AddRequired(RequiredRef ref) override { _required.push_back(std::move(ref)); }

  /// After the whole scene is built and resolved: refuses it while a required reference is
  /// still empty (the template that holds the field may leave it to the scene).
  void CheckRequired(const std::string& sceneFile) {
    for (const RequiredRef& r : _required) {
      if (r.slot->Current()) continue;
      const std::string in = r.where.file == sceneFile ? "" : " (in " + sceneFile + ")";
      Fail(r.where, "a required reference is missing: set it to \"#id\" of an object in the scene" + in);
    }
  }

  // Checks a template that a field names without building a lasting copy. Bad names and absent
  // files are reported at that field, and the first check of a template also makes a trial build.
  void CheckTemplate(const std::string& name, const Where& where) override {
    // Tested here although TemplatePath tests it as well, because the error from there would not
    // say which field holds the name.
    if (!SceneManager::IsValidSceneName(name))
      Fail(where, "refused template name \"" + name + "\": only plain identifiers are allowed");
    std::error_code ec;
    const fs::path path = TemplatePath(name);
    if (!fs::exists(path, ec)) Fail(where, "template \"" + name + "\" not found (" + path.string() + ")");
    LoadTemplateFile(name);
    // A template's own faults show at the load that can reach it, not when it is first
    // spawned mid-level: a trial copy is built dormant (no callback runs) and taken down
    // at once. Once per template while it stays cached; a template that refers back to
    // one being checked is not checked again.
    if (!CheckedTemplates().insert(path.string()).second) return;
    // The trial is a separate Builder with its own stack, references and roots, so nothing it
    // makes mixes with the load in progress. It is never committed, and leaving this block
    // destroys its objects.
    try {
      Builder trial(_scene);
      std::vector<std::string> stack;
      trial.BuildTemplate(name, stack, nullptr, where, 0);
      trial.ResolveAll();
    } catch (const DataError& e) {
      // The mark was set before the build, so a failed check has to take it back. Otherwise the
      // next load would pass over the broken template without a word.
      CheckedTemplates().erase(path.string());
      const std::string inner = e.what();
      // A message that already starts with this place goes on unchanged, so that the same place is
      // not written in front of it twice.
      if (inner.rfind(where.Text(), 0) == 0) throw;
      Fail(where, "in template \"" + name + "\": " + inner);
    }
  }

  /// Builds one object node (plain or template instance) and everything under it, parents
  /// before children, siblings in order. `parentDepth` counts the levels above the node
  /// (0 at the top level); nesting deeper than Transform::kMaxNesting is refused. The
  /// children are walked with a list of their own rather than by recursion, so a deep
  /// file costs no stack; templates nest through BuildTemplate, at most that deep too.
  GameObject* Build(const json& top, const ParsedFile& file, Scope& scope, GameObject* topParent,
                    const std::string& topParentPath, std::vector<std::string>& templateStack, int parentDepth) {
    // `node` points into the parsed document, which has to outlive the walk. `depth` is the node's
    // own level, starting at 1 for a top-level object.
    struct Item {
      const json* node;
      GameObject* parent;
      std::string parentPath;
      int depth;
    };
    std::vector<Item> work{{&top, topParent, topParentPath, parentDepth + 1}};
    GameObject* first = nullptr;
    while (!work.empty()) {
      // Moved out before the pop, because the element is destroyed by it and pushing children may
      // reallocate the list.
      Item item = std::move(work.back());
      work.pop_back();
      GameObject* object = BuildOne(*item.node, file, scope, item.parent, item.parentPath, templateStack, item.depth);
      // `top` is the only item at the start, so the first object built is the one that belongs to
      // it.
      if (!first) first = object;
      // BuildOne has already refused a "children" that is not a list. For an instance these
      // children are added under the template's root, after the ones the template brings itself.
      if (auto it = item.node->find("children"); it != item.node->end()) {
        const std::string path = PathOf(*item.node, item.parentPath);
        // Pushed last to first because the list is taken from the back: children A, B, C go in as
        // C, B, A and come out as A, B, C. Everything under A is built before B.
        for (auto child = it->rbegin(); child != it->rend(); ++child)
          work.push_back(Item{&*child, object, path, item.depth + 1});
      }
    }
    return first;
  }

  /// A copy of a template at the top level (or under `parent`, `parentDepth` levels
  /// deep) in a new id scope.
  GameObject* BuildTemplate(std::string_view templateName, std::vector<std::string>& templateStack,
                            GameObject* parent, const Where& where, int parentDepth) {
    const std::string name(templateName);
    // The stack holds the templates now being built, outermost first. If A contains an instance of
    // B and B one of A, the second A is met with A, B on the stack and the message reads "A -> B
    // -> A".
    if (std::find(templateStack.begin(), templateStack.end(), name) != templateStack.end()) {
      std::string chain;
      for (const auto& t : templateStack) chain += t + " -> ";
      Fail(where, "template cycle: " + chain + name);
    }
    std::shared_ptr<const ParsedFile> file;
    try {
      file = LoadTemplateFile(name);
    } catch (const DataError& e) {
      Fail(where, e.what());
    }
    _files.push_back(file);  // keep it alive while its pending references wait
    // Each copy gets its own scope, so two instances of one template can both hold the id "door"
    // without a clash. Scopes are held by pointer because queued references keep their address
    // while this vector grows.
    auto& scope = *_scopes.emplace_back(std::make_unique<Scope>());
    templateStack.push_back(name);
    // Marks where this copy's references begin. With 5 already queued by the file around it and 3
    // added by the template, entries 5 to 7 are resolved and the queue is cut back to 5. The first
    // 5 must wait, since they may point at objects not built yet.
    const std::size_t firstPending = _pending.size();
    GameObject* root = Build(file->doc.at("object"), *file, scope, parent, "", templateStack, parentDepth);
    templateStack.pop_back();
    // The copy's own references are resolved now, before any override can resize a list
    // that a queued reference points into.
    for (std::size_t i = firstPending; i < _pending.size(); ++i) Resolve(_pending[i]);
    _pending.resize(firstPending);
    return root;
  }

  // The scope belongs to the builder and keeps its address for the builder's life. A scene file
  // uses one for all its top-level objects.
  Scope& NewScope() { return *_scopes.emplace_back(std::make_unique<Scope>()); }

  /// Resolves every queued reference; errors name where the reference was written.
  void ResolveAll() {
    // Runs once the whole hierarchy exists. References of template copies were already resolved in
    // BuildTemplate, so what waits here comes from the file itself, its overrides, or an object
    // copy.
    for (PendingRef& ref : _pending) Resolve(ref);
    _pending.clear();
  }

  // Records a new object, and should follow its creation at once: an object missing from these
  // lists would survive a failed load. Only parentless objects become roots, as the others are
  // reached through their parent.
  void Created(GameObject& object, GameObject* parent) {
    _created.push_back(&object);
    if (parent)
      object.transform.SetParent(&parent->transform, false);
    else
      _roots.push_back(&object);
  }

 private:
  // A missing key and an empty string both give "". A caller that must tell them apart asks the
  // node itself, as BuildOne does for "name".
  static std::string StringKey(const json& node, const char* key, const Where& where) {
    auto it = node.find(key);
    if (it == node.end()) return "";
    if (!it->is_string()) Fail(where, std::string("\"") + key + "\" must be a string, got " + KindOf(*it));
    return it->get<std::string>();
  }

  // Refuses a misspelt key instead of ignoring it. The message lists the allowed keys in
  // alphabetical order, because they come from a std::set.
  static void CheckKeys(const json& node, const std::set<std::string>& allowed, const Where& where) {
    for (const auto& item : node.items()) {
      if (allowed.count(item.key())) continue;
      std::string list;
      for (const auto& k : allowed) list += (list.empty() ? "" : ", ") + k;
      Fail(where, "unknown key \"" + item.key() + "\" (allowed: " + list + ")");
    }
  }

  // Builds the path shown in messages: "House" and a node named "Door" give "House/Door". An
  // instance without a name shows its template's name, and a node with neither shows "?". It does
  // not throw on a wrongly typed name, since it is also used for reporting.
  static std::string PathOf(const json& node, const std::string& parentPath) {
    std::string shown;
    if (auto it = node.find("name"); it != node.end() && it->is_string()) shown = it->get<std::string>();
    if (shown.empty())
      if (auto it = node.find("template"); it != node.end() && it->is_string()) shown = it->get<std::string>();
    return (parentPath.empty() ? "" : parentPath + "/") + (shown.empty() ? "?" : shown);
  }

  /// One object node without its children.
  GameObject* BuildOne(const json& node, const ParsedFile& file, Scope& scope, GameObject* parent,
                       const std::string& parentPath, std::vector<std::string>& templateStack, int depth) {
    // The name is not known yet, so errors up to the reading of "name" show the parent's path and
    // "?". The description is replaced once id and name are read.
    Where where{file.path, Describe(parentPath.empty() ? "?" : parentPath + "/?", ""), "", ""};
    if (!node.is_object()) Fail(where, "expected an object, got " + KindOf(node));
    const std::string id = StringKey(node, "id", where);
    const std::string name = StringKey(node, "name", where);
    where.object = Describe(PathOf(node, parentPath), id);
    // These characters carry meaning in references. An id "a/b" written as "#a/b" would be read as
    // the type "b" on the object "a".
    if (!id.empty() && (id.find_first_of("/.#@") != std::string::npos))
      Fail(where, "id \"" + id + "\" may not contain '/', '.', '#' or '@'");
    if (depth > Transform::kMaxNesting)
      Fail(where, "objects nest more than " + std::to_string(Transform::kMaxNesting) +
                      " levels deep here (children and template copies both count)");
    if (auto it = node.find("children"); it != node.end() && !it->is_array())
      Fail(where, "\"children\" must be a list of objects, got " + KindOf(*it));

    GameObject* object = nullptr;
    if (node.contains("template")) {
      CheckKeys(node, kInstanceKeys, where);
      // Passes the level above the instance, because the instance and the template's root are the
      // same object. An instance on level 3 passes 2, and Build puts the template's root on level
      // 3 again.
      object = BuildInstance(node, file, scope, parent, templateStack, where, depth - 1);
      if (!name.empty()) object->name = name;
    } else {
      CheckKeys(node, kObjectKeys, where);
      if (!node.contains("name")) Fail(where, "an object needs a \"name\"");
      object = &engine_detail::CreateDormantObject(name, _scene);
      object->sourceFile = SourceFile(file.path);
      // Comes before the components, so that a fault in one of their fields still finds the object
      // listed for undoing.
      Created(*object, parent);
      ApplyComponents(node, file, scope, *object, where);
    }
    if (!id.empty()) {
      // The id goes into the scope of the file that wrote it. For an instance the template's root
      // may have an id of its own; that one stays in the template's scope, and `sceneId` takes the
      // one given here.
      if (scope.ids.count(id)) Fail(where, "id \"" + id + "\" is used twice in this file");
      scope.ids[id] = object;
      object->sceneId = id;
    }
    // Comes last, so an instance's own "transform", "layer", "tag" and "active" win over what the
    // template and a "Transform" override have set.
    ApplyPlacement(node, *object, where);
    return object;
  }

  /// One shared name per file for the objects built from it.
  std::shared_ptr<const std::string> SourceFile(const std::string& path) {
    auto& known = _sourceFiles[path];
    if (!known) known = std::make_shared<const std::string>(path);
    return known;
  }

  GameObject* BuildInstance(const json& node, const ParsedFile& file, Scope& scope, GameObject* parent,
                            std::vector<std::string>& templateStack, const Where& where, int parentDepth) {
    const json& t = node["template"];
    if (!t.is_string()) Fail(where, "\"template\" must be a template name, got " + KindOf(t));
    const std::string templateName = t.get<std::string>();
    if (!SceneManager::IsValidSceneName(templateName))
      Fail(where, "refused template name \"" + templateName + "\": only plain identifiers are allowed");
    GameObject* root = nullptr;
    try {
      // The template is complete and its own references are resolved when this returns, so
      // overrides change finished objects.
      root = BuildTemplate(templateName, templateStack, parent, where, parentDepth);
    } catch (const DataError& e) {
      // A fault inside the template file also names the place that uses it.
      const std::string inner = e.what();
      // Errors that already begin with this file, such as a cycle reported at this instance, need
      // no second mention of the place.
      if (inner.rfind(where.file + ":", 0) == 0) throw;
      Fail(where, "in template \"" + templateName + "\": " + inner);
    }
    if (auto it = node.find("overrides"); it != node.end()) {
      if (!it->is_object()) Fail(where, "\"overrides\" must be an object, got " + KindOf(*it));
      // Overrides are read with the scope of the file that holds the instance, so "#id" in an
      // override means an object of that file and not one inside the template.
      for (const auto& item : it->items()) ApplyOverride(item.key(), item.value(), *root, file, scope, where);
    }
    return root;
  }

  /// "Type" (on the instance's root) or "child/path:Type".
  void ApplyOverride(const std::string& key, const json& fields, GameObject& root, const ParsedFile& file,
                     Scope& scope, const Where& instanceWhere) {
    Where where = instanceWhere;
    where.component = key;
    std::string path, typeName = key;
    // Splits at the last colon: "Arm/Hand:Sprite" gives the path "Arm/Hand" and the type "Sprite".
    // A key without a colon leaves the path empty and means the root.
    if (auto colon = key.rfind(':'); colon != std::string::npos) {
      path = key.substr(0, colon);
      typeName = key.substr(colon + 1);
    }
    GameObject* target = &root;
    std::size_t start = 0;
    // Walks down one name at a time. For "Arm/Hand" the first round takes "Arm" and sets `start`
    // to 4, the second finds no slash, takes "Hand" and stops. Each step must find a child, so the
    // error can name the level that failed.
    while (!path.empty() && start <= path.size()) {
      const std::size_t slash = path.find('/', start);
      const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      Transform* child = target->transform.Find(part);
      if (!child) Fail(where, "the template has no child \"" + part + "\" under '" + target->name + "'");
      target = &child->gameObject;
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    if (typeName == "Transform") {
      // A child's place is the most common thing a level changes in a shared template.
      if (!fields.is_object()) Fail(where, "an override is an object of fields, got " + KindOf(fields));
      // The fields are wrapped under "transform" so that overrides go through the same checks as
      // an object's own placement.
      ApplyPlacement(json{{"transform", fields}}, *target, where);
      return;
    }
    Component* component = nullptr;
    // Takes the first component with that type name. If the object carries two of one type, the
    // later one cannot be reached by an override.
    for (const auto& c : target->Components())
      if (ComponentTypeName(*c) == typeName) {
        component = c.get();
        break;
      }
    if (!component) Fail(where, "'" + target->name + "' in the template has no component " + typeName);
    if (!fields.is_object()) Fail(where, "an override is an object of fields, got " + KindOf(fields));
    if (auto enabled = fields.find("enabled"); enabled != fields.end()) {
      if (!enabled->is_boolean()) Fail(where, "\"enabled\" must be true or false, got " + KindOf(*enabled));
      // Set both ways, because the template may have switched the component off and an override
      // must be able to switch it on again.
      component->SetEnabled(enabled->get<bool>());
    }
    // "enabled" is named as a key already dealt with, since it is not one of the component's own
    // fields.
    JsonLoadVisitor visitor(fields, where, *this, scope, {"enabled"});
    component->Fields(visitor);
    visitor.Finish();
    (void)file;
  }

  void ApplyComponents(const json& node, const ParsedFile& file, Scope& scope, GameObject& object,
                       const Where& objectWhere) {
    auto it = node.find("components");
    if (it == node.end()) return;
    if (!it->is_array()) Fail(objectWhere, "\"components\" must be a list, got " + KindOf(*it));
    for (const json& c : *it) {
      Where where = objectWhere;
      if (!c.is_object()) Fail(where, "a component is an object with a \"type\", got " + KindOf(c));
      auto type = c.find("type");
      if (type == c.end() || !type->is_string()) Fail(where, "a component needs a \"type\" name");
      const std::string typeName = type->get<std::string>();
      where.component = typeName;
      if (typeName == "Transform") Fail(where, "the Transform is set by the object's \"transform\" key");
      const ComponentType* registered = ComponentRegistry::Find(typeName);
      // A type can be known to the registry and still have no `addDormant`. Both cases are
      // reported alike, because neither can be built from a file.
      if (!registered || !registered->addDormant) Fail(where, "unknown component type \"" + typeName + "\"");
      Component& component = registered->addDormant(object);
      if (auto enabled = c.find("enabled"); enabled != c.end()) {
        if (!enabled->is_boolean()) Fail(where, "\"enabled\" must be true or false, got " + KindOf(*enabled));
        // Only false needs a call here; with true, or with no key, the component stays as
        // `addDormant` made it.
        if (!enabled->get<bool>()) component.SetEnabled(false);
      }
      JsonLoadVisitor visitor(c, where, *this, scope, {"type", "enabled"});
      component.Fields(visitor);
      visitor.Finish();
    }
    (void)file;
  }

  // Applies just the keys that are present, so an instance that gives only "tag" keeps the
  // template's layer, active state and transform.
  void ApplyPlacement(const json& node, GameObject& object, const Where& where) {
    if (auto it = node.find("layer"); it != node.end()) {
      if (!it->is_string()) Fail(where, "\"layer\" must be a layer name, got " + KindOf(*it));
      // The layer error is caught and written anew, so that it names the file and object.
      try {
        object.SetLayer(it->get<std::string>());
      } catch (const DataError&) {
        Fail(where, "unknown layer \"" + it->get<std::string>() + "\" (see assets/project.json)");
      }
    }
    if (auto it = node.find("tag"); it != node.end()) {
      if (!it->is_string()) Fail(where, "\"tag\" must be a tag name, got " + KindOf(*it));
      const std::string tag = it->get<std::string>();
      // The list of known tags lives in the world. With no world running, the tag is stored
      // unchecked.
      if (const World* world = engine_internal::SOrNull()) {
        const auto& tags = world->tags;
        if (std::find(tags.begin(), tags.end(), tag) == tags.end())
          Fail(where, "unknown tag \"" + tag + "\" (see assets/project.json)");
      }
      object.tag = tag;
    }
    if (auto it = node.find("active"); it != node.end()) {
      if (!it->is_boolean()) Fail(where, "\"active\" must be true or false, got " + KindOf(*it));
      object.SetActive(it->get<bool>());
    }
    if (auto it = node.find("transform"); it != node.end()) {
      Where tw = where;
      tw.component = "Transform";
      if (!it->is_object()) Fail(tw, "\"transform\" must be an object, got " + KindOf(*it));
      // Starts from the present values, so fields left out of the JSON need not be reset: an
      // override with only "position" starts with the template's rotation and scale.
      TransformFields fields{object.transform.LocalPosition(), object.transform.LocalRotation(),
                             object.transform.LocalScale()};
      // An empty local scope is enough, since none of the three fields is a reference that could
      // be queued and outlive it.
      Scope none;
      JsonLoadVisitor visitor(*it, tw, *this, none, {});
      fields.Fields(visitor);
      visitor.Finish();
      object.transform.SetLocalPosition(fields.position);
      object.transform.SetLocalRotation(fields.rotation);
      object.transform.SetLocalScale(fields.scale);
    }
  }

  struct TransformFields {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    void Fields(FieldVisitor& v) {
      v("position", position);
      v("rotation", rotation);
      v("scale", scale);
      CheckExtent(v, "scale", scale);
    }
  };

  // [SECTION] references ----------------------------------------------------------------------

  GameObject* ResolveObject(const PendingRef& ref, const std::string& id) {
    auto it = ref.scope->ids.find(id);
    if (it == ref.scope->ids.end())
      Fail(ref.where, "dangling reference \"" + ref.text + "\": no object with id \"" + id + "\" in this file");
    return it->second;
  }

  Component* FindComponent(const PendingRef& ref, GameObject& object, const std::string& typeName) {
    for (const auto& c : object.Components())
      if (ComponentTypeName(*c) == typeName) return c.get();
    Fail(ref.where, "dangling reference \"" + ref.text + "\": '" + object.name + "' has no component " + typeName);
  }

  void Resolve(PendingRef& ref) {
    // Not a form any file uses; the message shows the forms that are.
    if (ref.text[0] == '@')
      Fail(ref.where, "\"" + ref.text + "\" is not a reference a file can hold: write \"#id\" or \"#id/Type\"");
    // "#id", "#id/Type", "#id/Type.Method"
    const std::string body = ref.text.substr(1);
    const std::size_t slash = body.find('/');
    const std::string id = body.substr(0, slash);
    std::string typeName = slash == std::string::npos ? "" : body.substr(slash + 1);
    if (id.empty()) Fail(ref.where, "reference \"" + ref.text + "\" names no id");
    GameObject* object = ResolveObject(ref, id);

    if (ref.kind == PendingRef::Kind::Prefab) {
      if (!typeName.empty()) Fail(ref.where, "a template field takes \"#id\" of an object, not \"" + ref.text + "\"");
      ref.prefab->object = Ref<GameObject>(object);
      return;
    }
    if (ref.kind == PendingRef::Kind::Action) {
      const std::size_t dot = typeName.rfind('.');
      if (typeName.empty() || dot == std::string::npos || dot == 0 || dot + 1 == typeName.size())
        Fail(ref.where, "expected an action \"#id/Type.Method\", got \"" + ref.text + "\"");
      const std::string method = typeName.substr(dot + 1);
      typeName = typeName.substr(0, dot);
      Component* component = FindComponent(ref, *object, typeName);
      if (!ComponentRegistry::FindAction(typeName, method))
        Fail(ref.where, typeName + " has no registered action \"" + method + "\"");
      ref.action->target = Ref<Component>(component);
      ref.action->method = method;
      return;
    }
    const RefSlot& slot = *ref.slot;
    const std::string wanted = DemangledTypeName(slot.TargetType().name());
    if (!typeName.empty()) {
      Component* component =
          typeName == "Transform" ? &object->transform : FindComponent(ref, *object, typeName);
      if (!slot.Assign(component))
        Fail(ref.where, "\"" + ref.text + "\" is a " + typeName + ", but the field takes a " + wanted);
      return;
    }
    if (slot.Assign(object) || slot.Assign(&object->transform)) return;
    for (const auto& c : object->Components())
      if (slot.Assign(c.get())) return;
    Fail(ref.where, "\"" + ref.text + "\": '" + object->name + "' has no " + wanted);
  }

  Scene& _scene;
  bool _committed = false;
  std::vector<GameObject*> _created;
  std::vector<GameObject*> _roots;
  std::vector<PendingRef> _pending;
  std::vector<RequiredRef> _required;
  std::vector<std::unique_ptr<Scope>> _scopes;
  // Documents in use by this build, held here so that clearing the template cache during it cannot
  // free them.
  std::vector<std::shared_ptr<const ParsedFile>> _files;
  std::unordered_map<std::string, std::shared_ptr<const std::string>> _sourceFiles;
};

// [SECTION] load and dump ----------------------------------------------------------------------

std::shared_ptr<const ParsedFile> ReadSceneFile(std::string_view sceneName) {
  const fs::path path = ScenePath(sceneName);
  auto file = ReadJsonFile(path, "scene");
  for (const auto& item : file->doc.items())
    if (item.key() != "objects")
      throw DataError(file->path + ": unknown top-level key \"" + item.key() + "\" (a scene holds \"objects\")");
  auto it = file->doc.find("objects");
  if (it == file->doc.end() || !it->is_array())
    throw DataError(file->path + ": a scene file holds a list of objects under \"objects\"");
  return file;
}

std::vector<GameObject*> LoadInto(const ParsedFile& file, Scene& scene) {
  Builder builder(scene);
  Scope& scope = builder.NewScope();
  std::vector<std::string> templateStack;
  for (const json& node : file.doc.at("objects")) builder.Build(node, file, scope, nullptr, "", templateStack, 0);
  builder.ResolveAll();
  builder.CheckRequired(file.path);
  return builder.Commit();
}

json DumpHierarchy(const GameObject& object, const DumpIds& ids) {
  json out = json::object();
  out["id"] = ids.ids.at(&object);
  out["name"] = object.name;
  out["layer"] = object.LayerName();
  out["tag"] = object.tag;
  out["active"] = object.ActiveSelf();
  const Transform& t = object.transform;
  const Vector3 p = t.LocalPosition(), s = t.LocalScale();
  out["transform"] = {{"position", json::array({FloatJson(p.x), FloatJson(p.y), FloatJson(p.z)})},
                      {"rotation", EulerJson(t.LocalRotation())},
                      {"scale", json::array({FloatJson(s.x), FloatJson(s.y), FloatJson(s.z)})}};
  json components = json::array();
  for (const auto& c : object.Components()) {
    if (dynamic_cast<const Transform*>(c.get())) continue;
    json entry = json::object();
    JsonDumpVisitor visitor(entry, &ids);
    c->Fields(visitor);
    entry["type"] = ComponentTypeName(*c);
    if (!c->Enabled()) entry["enabled"] = false;
    components.push_back(std::move(entry));
  }
  out["components"] = std::move(components);
  json children = json::array();
  for (const Transform* child : t.Children()) children.push_back(DumpHierarchy(child->gameObject, ids));
  out["children"] = std::move(children);
  return out;
}

}  // namespace

// [SECTION] entry points ----------------------------------------------------------------------

std::filesystem::path ScenePath(std::string_view sceneName) {
  CheckName(sceneName, "scene");
  return engine_internal::AssetsFolder() / "scenes" / (std::string(sceneName) + ".json");
}

std::filesystem::path TemplatePath(std::string_view templateName) {
  CheckName(templateName, "template");
  return engine_internal::AssetsFolder() / "templates" / (std::string(templateName) + ".json");
}

void Validate(std::string_view sceneName) {
  auto file = ReadSceneFile(sceneName);
  // Field names and types are only known to the components themselves, so the check
  // builds the scene dormant (no callback runs) and takes it down again at once. With
  // no scene loaded yet there is nowhere to build; the load itself checks then.
  if (!engine_internal::SOrNull() || SceneManager::LoadedScenes().empty()) return;
  auto& valid = Cache().validScenes;
  if (auto it = valid.find(file->path); it != valid.end() && it->second->doc == file->doc) return;
  std::vector<GameObject*> built = LoadInto(*file, SceneManager::GetActiveScene());
  std::erase_if(built, [](GameObject* o) { return o->transform.Parent() != nullptr; });
  engine_detail::DestroyImmediate(built);
  valid[file->path] = file;
}

// Returns the created objects, parents before children, still dormant. On an error it throws and
// nothing stays in `scene`.
std::vector<GameObject*> LoadDormant(std::string_view sceneName, Scene& scene) {
  auto file = ReadSceneFile(sceneName);
  return LoadInto(*file, scene);
}

std::vector<GameObject*> InstantiateTemplateDormant(std::string_view templateName, Scene& scene) {
  // The first copy is built from the file and recorded; later ones are made from the
  // record, the way a live object is copied. A template that cannot be recorded (a field
  // that refers outside it) is built from the file every time.
  if (!SceneManager::IsValidSceneName(templateName))
    return InstantiateTemplateDormantFromFile(templateName, scene);
  const std::string key = TemplatePath(templateName).string();
  auto& blueprints = Blueprints();
  if (auto it = blueprints.find(key); it != blueprints.end()) {
    // A null record is a valid entry: it says that recording was tried and did not work, so it is
    // not tried again until the cache is cleared.
    if (it->second) return it->second->Build(scene);
    return InstantiateTemplateDormantFromFile(templateName, scene);
  }
  // If this throws, no entry is stored, and the next call starts from the file again.
  std::vector<GameObject*> built = InstantiateTemplateDormantFromFile(templateName, scene);
  blueprints[key] = engine_detail::Blueprint::Record(built);
  return built;
}

std::vector<GameObject*> InstantiateTemplateDormantFromFile(std::string_view templateName, Scene& scene) {
  Builder builder(scene);
  std::vector<std::string> templateStack;
  // No file refers to the template here, so "template:" and its name stand in for the place in
  // error messages.
  Where where{"template:" + std::string(templateName), "", "", ""};
  if (!SceneManager::IsValidSceneName(templateName))
    Fail(where, "refused template name: only plain identifiers are allowed");
  builder.BuildTemplate(templateName, templateStack, nullptr, where, 0);
  builder.ResolveAll();
  return builder.Commit();
}

nlohmann::json Dump(const Scene& scene) {
  std::vector<const GameObject*> roots;
  for (GameObject* o : scene.RootObjects()) roots.push_back(o);
  DumpIds ids;
  // Ids are given out for all roots together before anything is written, so that a reference from
  // one root to another has an id to name.
  ids.Assign(roots);
  json objects = json::array();
  for (const GameObject* o : roots) objects.push_back(DumpHierarchy(*o, ids));
  return json{{"objects", std::move(objects)}};
}

// Ids are given out for this object alone, so they need not match the ones a Dump of the whole
// scene would write.
nlohmann::json DumpObject(const GameObject& object) {
  DumpIds ids;
  ids.Assign({&object});
  return DumpHierarchy(object, ids);
}

void ClearTemplateCache() {
  // Each engine starts with an empty cache; with none current there is nothing to clear.
  if (!CurrentContext() || !CurrentContext()->templates) return;
  TemplateFiles().clear();
  Blueprints().clear();
  CheckedTemplates().clear();
}

}  // namespace SceneFiles

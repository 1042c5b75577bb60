// Scene and template files (JSON) to objects and back. The loader creates objects dormant
// (no Awake yet), sets every field, resolves every reference, and hands the created objects
// to the engine, which wakes them in creation order. Errors name file, object and field.
//
// File shape (a template file holds one object under "object"):
//   { "objects": [
//       { "id": "snake", "name": "Snake", "layer": "Snake", "tag": "Untagged", "active": true,
//         "transform": { "position": [0,0,0], "rotation": [0,90,0], "scale": [1,1,1] },
//         "components": [ { "type": "Snake", "_camera": "#cameraRig" } ],
//         "children": [ ... ] },
//       { "template": "Wallet2", "id": "food1", "transform": {...},
//         "overrides": { "SnakePartEntity": { "_partDigit": 4 }, "child/path:Text": {...} } } ] }
// References: "#id" (an object, its Transform, or the first component of the wanted type)
// and "#id/Type"; templates: "template:Name". Ids are local to their file.
// Layer files/: scene and template files, the JSON field visitors, project settings.
// May include base/ and core/.
#pragma once

#include "platform/core/Object.h"

#include <filesystem>
#include <string>
#include <memory>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class GameObject;
class Scene;
class Transform;

namespace SceneFiles {

/// assets/scenes/NAME.json; refuses a name that is not a plain identifier (DataError).
std::filesystem::path ScenePath(std::string_view sceneName);
/// assets/templates/NAME.json; same rule for the name.
std::filesystem::path TemplatePath(std::string_view templateName);

/// Reads and checks a scene file without creating anything (also used by LoadScene at the
/// request, so that a broken file fails where it was asked for). Throws DataError.
void Validate(std::string_view sceneName);

/// Creates the scene's objects in `scene`, dormant, and returns them in creation order
/// (parents before children). Throws DataError; on error nothing is left in the scene.
std::vector<GameObject*> LoadDormant(std::string_view sceneName, Scene& scene);

/// A copy of a template (cached after the first read), dormant, at the top level of
/// `scene`. Returns the created objects, root first.
/// After the first copy, copies are made from a record of it (engine_detail::Blueprint),
/// not from the file.
std::vector<GameObject*> InstantiateTemplateDormant(std::string_view templateName, Scene& scene);
/// The same, always built from the (cached) file: the yardstick for the recorded copies.
std::vector<GameObject*> InstantiateTemplateDormantFromFile(std::string_view templateName, Scene& scene);

/// The objects of a scene with their components and fields, in the scene-file format.
nlohmann::json Dump(const Scene& scene);
/// One object (and its children) in the scene-file format.
nlohmann::json DumpObject(const GameObject& object);

/// The template files one engine has read (parsed and shape-checked on first use) and the
/// templates whose trial copy it has built. Each engine owns one, so each engine reads the
/// files afresh and a file changed on disk between two engines is seen by the second;
/// reading a template with no engine current throws.
class TemplateCache {
 public:
  TemplateCache();
  ~TemplateCache();
  TemplateCache(const TemplateCache&) = delete;
  TemplateCache& operator=(const TemplateCache&) = delete;
  void Clear();

  struct Impl;
  Impl& Internal() { return *_impl; }

 private:
  std::unique_ptr<Impl> _impl;
};

/// Forgets the current cache's templates (tests that rewrite a template file while one
/// engine runs).
void ClearTemplateCache();

}  // namespace SceneFiles

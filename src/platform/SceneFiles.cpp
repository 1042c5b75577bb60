// Scene and template files to objects and back (loader, validation, instancing, dump).
#include "platform/GameObject.h"
#include "platform/SceneFiles.h"

#include "platform/Object.h"
#include "platform/Scene.h"
#include "platform/Services.h"

#include <nlohmann/json.hpp>

namespace SceneFiles {

namespace {
// Throws DataError before a path is built, so a name holding a slash or dots never becomes part of
// one; `what` only words the message.
void CheckName(std::string_view name, const char* what) {
  if (!SceneManager::IsValidSceneName(name))
    throw DataError(std::string("Refused ") + what + " name \"" + std::string(name) +
                    "\": only plain identifiers (letters, digits, _) are allowed");
}
}  // namespace

// "level_1" gives <assets>/scenes/level_1.json. Whether that file exists is not checked here.
std::filesystem::path ScenePath(std::string_view sceneName) {
  CheckName(sceneName, "scene");
  return Application::AssetsFolder() / "scenes" / (std::string(sceneName) + ".json");
}
// Same check as ScenePath but a separate folder, so a template and a scene may share a name.
std::filesystem::path TemplatePath(std::string_view templateName) {
  CheckName(templateName, "template");
  return Application::AssetsFolder() / "templates" / (std::string(templateName) + ".json");
}

// ScenePath is called for its name check alone: a refused name throws its own message ahead of
// this one.
void Validate(std::string_view sceneName) { (void)ScenePath(sceneName); throw DataError("scene files: not yet"); }
std::vector<GameObject*> LoadDormant(std::string_view sceneName, Scene&) {
  (void)ScenePath(sceneName);
  throw DataError("scene files: not yet");
}
std::vector<GameObject*> InstantiateTemplateDormant(std::string_view, Scene&) { throw DataError("templates: not yet"); }
std::vector<GameObject*> CloneDormant(const GameObject&, Scene&) { throw DataError("clone: not yet"); }
// An explicit object gives {}; a default-constructed json would be null.
nlohmann::json Dump(const Scene&) { return nlohmann::json::object(); }
nlohmann::json DumpObject(const GameObject&) { return nlohmann::json::object(); }
void ClearTemplateCache() {}

}  // namespace SceneFiles

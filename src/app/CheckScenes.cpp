// Each file is built dormant in a scratch scene and taken down again, so no component's
// Awake runs: checking a level must not spawn food or load the next scene.
#include "app/CheckScenes.h"

#include "level/MaterialSetter.h"
#include "level/PickUpable.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/files/SceneFiles.h"
#include "platform/render/Render.h"
#include "platform/services/Services.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// The file names (without ".json") of one assets subfolder, sorted; names the game could
/// never load are problems of their own.
std::vector<std::string> Names(const fs::path& folder, std::vector<std::string>& problems) {
  std::vector<std::string> names;
  std::error_code ec;
  // Passing `ec` makes a missing folder come back as false instead of an exception, so it is
  // reported as one problem and the other folder is still checked.
  if (!fs::is_directory(folder, ec)) {
    problems.push_back(folder.string() + ": folder not found");
    return names;
  }
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    const std::string name = entry.path().stem().string();
    // A refused name is left out of the result, so `CheckScenes` neither loads that file nor
    // counts it in the summary's files, though its problem does count.
    if (!SceneManager::IsValidSceneName(name))
      problems.push_back(entry.path().string() +
                         ": the game cannot load this file: names are plain identifiers (letters, digits, _)");
    else
      names.push_back(name);
  }
  // Directory iteration has no defined order; sorting keeps the report the same from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

/// What the loader cannot see: names of materials, and pick-ups that would find no parent
/// for their effects.
void CheckLoaded(const std::string& file, const std::vector<GameObject*>& made, bool isScene,
                 std::vector<std::string>& problems) {
  // Reports each use, not each name: two objects with the same unknown material give two lines, so
  // both can be found.
  auto material = [&](const GameObject& o, const char* what, const std::string& name) {
    if (!Material::Exists(name))
      problems.push_back(file + ": object '" + o.name + "', " + what + ": unknown material \"" + name +
                         "\" (see assets/materials.json)");
  };
  // Both flags gather over the whole file and are judged after the loop, since the collector may
  // be listed after the pick-ups that need it.
  bool pickUps = false, collector = false;
  for (GameObject* o : made) {
    collector |= o->CompareTag("VFXcollector");
    for (const auto& c : o->Components()) {
      if (auto* renderer = dynamic_cast<MeshRenderer*>(c.get()))
        for (const std::string& name : renderer->materials) material(*o, "MeshRenderer", name);
      if (auto* setter = dynamic_cast<MaterialSetter*>(c.get())) {
        for (const std::string& name : setter->StageMaterials()) material(*o, "MaterialSetter _stageMaterials", name);
        for (const std::string& name : setter->WaterMaterials()) material(*o, "MaterialSetter _waterMaterials", name);
      }
      pickUps |= dynamic_cast<PickUpable*>(c.get()) != nullptr;
    }
  }
  // Only a scene has to hold its own collector; a template may be placed in a scene that has one.
  if (isScene && pickUps && !collector)
    problems.push_back(file + ": holds pick-ups (diamonds) but no object tagged \"VFXcollector\" for their effects");
}

// Destroys just the objects without a parent. Going backwards means an object listed after its
// parent is tested while that parent still stands; forwards, the test could touch an object
// already gone with its root.
void TakeDown(const std::vector<GameObject*>& made) {
  for (auto it = made.rbegin(); it != made.rend(); ++it)
    if (!(*it)->transform.Parent()) engine_detail::DestroyImmediate(**it);
}

}  // namespace

int CheckScenes(std::ostream& out) {
  std::vector<std::string> problems;
  const fs::path assets = Application::AssetsFolder();
  Scene& scratch = SceneManager::GetActiveScene();
  int files = 0;
  for (const bool isScene : {true, false}) {
    const fs::path folder = assets / (isScene ? "scenes" : "templates");
    for (const std::string& name : Names(folder, problems)) {
      ++files;
      const std::string file = (folder / (name + ".json")).string();
      // The try covers one file, so an exception becomes that file's problem and the loop moves on
      // to the next name.
      try {
        const std::vector<GameObject*> made =
            isScene ? SceneFiles::LoadDormant(name, scratch) : SceneFiles::InstantiateTemplateDormant(name, scratch);
        CheckLoaded(file, made, isScene, problems);
        TakeDown(made);
      } catch (const std::exception& e) {
        // An error text may span lines; turning its newlines into spaces keeps the report at one
        // line per problem.
        std::string message = e.what();
        for (char& c : message)
          if (c == '\n') c = ' ';
        problems.push_back(message);
      }
    }
  }
  for (const std::string& p : problems) out << p << "\n";
  out << "check-scenes: " << files << " file(s) in " << assets.string() << ", " << problems.size() << " problem(s)\n";
  // The count includes missing folders and refused names, so 0 means that nothing at all was
  // reported.
  return static_cast<int>(problems.size());
}

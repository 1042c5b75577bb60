// Fuzz target for scene and template files: the input is written as a scene and as a
// template into a scratch assets folder and loaded through the engine the way the game
// does. Refusing it with a DataError is fine; a crash, a hang or a sanitizer report is a
// bug, and so is a loaded scene whose dump does not load again. Strict mode is off, so a
// component that throws while waking is only logged, as in the shipped game.
#include "FuzzFolder.h"

#include "platform/engine/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/files/SceneFiles.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

/// The real layers, tags and materials, plus the real templates so that a scene made
/// from a shipped level reaches template copies and their overrides.
const fs::path& AssetsFolder() {
  static const fs::path folder = [] {
    const fs::path source = TALLY_ASSETS_DIR;
    const fs::path assets = fuzz::ScratchFolder() / "assets";
    fs::create_directories(assets / "scenes");
    fs::copy(source / "templates", assets / "templates", fs::copy_options::recursive);
    fs::copy_file(source / "project.json", assets / "project.json");
    fs::copy_file(source / "materials.json", assets / "materials.json");
    return assets;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& assets = AssetsFolder();
  const auto text = fuzz::AsText(data, size);
  fuzz::WriteFile(assets / "scenes" / "Fuzz.json", text);
  fuzz::WriteFile(assets / "templates" / "Fuzz.json", text);
  SceneFiles::ClearTemplateCache();  // the template file changed under the cache

  EngineConfig config;
  config.assetsFolder = assets;
  config.dataFolder = fuzz::ScratchFolder() / "data";
  config.seed = 1;
  config.seedGiven = true;
  config.strict = false;
  config.echoLogToStderr = false;
  config.inMemoryServices = true;
  Engine engine(config);

  bool loaded = false;
  try {
    engine.LoadSceneNow("Fuzz");
    loaded = true;
  } catch (const DataError&) {
  }
  const Scene* scene = loaded ? SceneManager::GetSceneByName("Fuzz") : nullptr;  // a waking object may unload it
  if (scene) {
    // What the engine writes out (--dump) must load again: the dumper and the loader
    // agree on every field kind and reference form.
    fuzz::WriteFile(assets / "scenes" / "FuzzDump.json", SceneFiles::Dump(*scene).dump());
    try {
      engine.LoadSceneNow("FuzzDump", LoadSceneMode::Additive);
    } catch (const DataError& e) {
      std::fprintf(stderr, "a dumped scene does not load again: %s\n", e.what());
      std::abort();
    }
  }
  try {
    Instantiate(Prefab::FromTemplate("Fuzz"));
  } catch (const DataError&) {
  }
  // One frame: Start and the first updates see whatever fields the file set.
  engine.RunFrames(1);
  return 0;
}

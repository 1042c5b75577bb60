// Test kit for the game-flow and UI tests: an engine in strict mode over a private assets
// folder that holds the real "Main", "StartMenuScene" and templates beside tiny stand-in
// level scenes, so the flow runs as in the game without the levels' weight.
#pragma once

#include "platform/services/Backends.h"
#include "TestEngine.h"
#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Scene.h"
#include "platform/files/SceneFiles.h"
#include "platform/services/Services.h"
#include "platform/core/Time.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace flowkit {

namespace fs = std::filesystem;

inline fs::path SourceAssets() { return fs::path(TALLY_SOURCE_DIR) / "assets"; }

inline nlohmann::json ReadJson(const fs::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return nlohmann::json::parse(in);
}

inline void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file);
  out << text;
}

/// The component of `type` in a scene file's object tree (first match), or nullptr.
inline nlohmann::json* FindComponent(nlohmann::json& objects, const std::string& type) {
  for (auto& o : objects) {
    if (o.contains("components"))
      for (auto& c : o["components"])
        if (c.value("type", "") == type) return &c;
    if (o.contains("children"))
      if (auto* found = FindComponent(o["children"], type)) return found;
  }
  return nullptr;
}

/// Level1 ... Level15: every level scene the main scene's groups can name.
inline std::vector<std::string> ShippedLevelNames() {
  std::vector<std::string> names;
  for (int n = 1; n <= 15; ++n) names.push_back("Level" + std::to_string(n));
  return names;
}

class Kit {
 public:
  /// Level scenes written as stand-ins: one marker object named "<scene>Marker".
  explicit Kit(std::vector<std::string> levels = ShippedLevelNames()) {
    static std::atomic<int> counter{0};
    root = fs::temp_directory_path() /
           ("tally-flow-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(root);
    fs::create_directories(root / "scenes");
    fs::create_directories(root / "templates");
    fs::copy_file(SourceAssets() / "project.json", root / "project.json");
    if (fs::exists(SourceAssets() / "materials.json")) fs::copy_file(SourceAssets() / "materials.json", root / "materials.json");
    for (const char* scene : {"Main", "StartMenuScene"})
      fs::copy_file(SourceAssets() / "scenes" / (std::string(scene) + ".json"), root / "scenes" / (std::string(scene) + ".json"));
    for (const auto& entry : fs::directory_iterator(SourceAssets() / "templates"))
      fs::copy_file(entry.path(), root / "templates" / entry.path().filename());
    for (const std::string& level : levels) WriteLevel(level);
  }
  ~Kit() {
    engine.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  void WriteScene(const std::string& name, const nlohmann::json& scene) {
    WriteText(root / "scenes" / (name + ".json"), scene.dump(1));
  }
  void WriteLevel(const std::string& name) {
    WriteScene(name, {{"objects", {{{"id", "marker"}, {"name", name + "Marker"}}}}});
  }
  /// Changes the copied "Main" scene: `edit` gets its object list.
  void EditMain(const std::function<void(nlohmann::json& objects)>& edit) {
    nlohmann::json main = ReadJson(root / "scenes" / "Main.json");
    edit(main["objects"]);
    WriteScene("Main", main);
  }
  /// Sets fields of the scene manager in the copied "Main".
  void SetSceneManager(const nlohmann::json& fields) {
    EditMain([&](nlohmann::json& objects) {
      nlohmann::json* manager = FindComponent(objects, "RSceneManager");
      ASSERT_NE(manager, nullptr);
      for (auto& [k, v] : fields.items()) (*manager)[k] = v;
    });
  }

  /// Starts the engine (strict, memory services, seeded) with analytics kept in memory.
  Engine& Start(std::uint64_t seed = 7) {
    EngineConfig config = StrictEngineConfig(seed);
    config.assetsFolder = root;
    config.dataFolder = root / "data";
    engine = std::make_unique<Engine>(config);
    auto memory = std::make_unique<MemoryAnalyticsBackend>();
    analytics = memory.get();
    engine->SetAnalyticsBackend(std::move(memory));
    return *engine;
  }

  void Frames(int count, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < count; ++i) engine->Frame(dt);
  }
  void Key(::Key key, float dt = 1.0f / 60.0f) {
    FrameInput input;
    input.keysDown.set(static_cast<int>(key));
    input.keysHeld.set(static_cast<int>(key));
    engine->Frame(dt, input);
  }

  /// Loads "Main" as the start menu's play button does and lets the level come in.
  void EnterMain(int settleFrames = 4) {
    engine->LoadSceneNow("Main");
    Frames(settleFrames);
  }

  std::vector<std::string> Loaded() const {
    std::vector<std::string> names;
    for (Scene* s : SceneManager::LoadedScenes()) names.push_back(s->Name());
    return names;
  }
  std::vector<std::string> DesignEvents(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& e : analytics->events)
      if (e.type == "design" && e.name == name) out.push_back(std::to_string(static_cast<long long>(e.value)));
    return out;
  }
  std::vector<int> LevelStarts() const {
    std::vector<int> out;
    for (const auto& e : analytics->events)
      if (e.type == "level_start") out.push_back(e.level);
    return out;
  }

  fs::path root;
  std::unique_ptr<Engine> engine;
  MemoryAnalyticsBackend* analytics = nullptr;
};

/// The first object of that name in the loaded scenes (active or not), or nullptr.
inline GameObject* FindAny(const std::string& name) {
  for (Scene* s : SceneManager::LoadedScenes()) {
    std::vector<GameObject*> stack = s->RootObjects();
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      if (o->name == name) return o;
      for (Transform* c : o->transform.Children()) stack.push_back(&c->gameObject);
    }
  }
  return nullptr;
}

}  // namespace flowkit

// A throw-away assets folder for loader tests: scenes and templates are written by the
// test in a few lines, and an engine is started on that folder in strict mode.
#pragma once

#include "TestEngine.h"
#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/files/SceneFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

// SetUp makes the folders but starts no engine, so a test can write its files first and then call
// Start().
class FilesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The random number keeps repeated or parallel runs of the same test out of each other's
    // folder.
    root = std::filesystem::temp_directory_path() /
           ("tally-files-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
            std::to_string(std::random_device{}()));
    std::filesystem::create_directories(root / "scenes");
    std::filesystem::create_directories(root / "templates");
    Write(root / "project.json",
          R"({"layers": ["Default", "UI", "Snake", "SnakeFood"], "tags": ["Untagged", "MainCamera", "Player"],
              "fixedDeltaTime": 0.02})");
    SceneFiles::ClearTemplateCache();
  }
  void TearDown() override {
    // The engine goes before the folder it was started on is deleted.
    engine.reset();
    SceneFiles::ClearTemplateCache();
    std::error_code ec;
    // With an error code, a folder that can't be removed doesn't throw out of the teardown.
    std::filesystem::remove_all(root, ec);
  }

  static std::string rootName(const std::filesystem::path& p) { return p.filename().string(); }

  static void Write(const std::filesystem::path& file, const std::string& text) {
    // Truncating lets a test rewrite a file between two loads; binary mode writes the text byte
    // for byte.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
  }
  void Scene(const std::string& name, const std::string& text) { Write(root / "scenes" / (name + ".json"), text); }
  void Template(const std::string& name, const std::string& text) {
    Write(root / "templates" / (name + ".json"), text);
  }

  Engine& Start() {
    EngineConfig config = StrictEngineConfig(1);
    config.assetsFolder = root;
    config.dataFolder = root / "data";
    // The new engine is built before the assignment drops the old one, so a test that starts again
    // calls engine.reset() first to keep the two from overlapping.
    engine = std::make_unique<Engine>(config);
    return *engine;
  }

  /// The DataError message of loading `scene`, or "" when it loads.
  std::string LoadError(const std::string& scene) {
    // Needs a started engine. Exceptions other than DataError pass through and fail the test.
    try {
      engine->LoadSceneNow(scene);
    } catch (const DataError& e) {
      return e.what();
    }
    return "";
  }

  std::filesystem::path root;
  std::unique_ptr<Engine> engine;
};

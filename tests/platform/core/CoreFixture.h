// Shared pieces of the engine-core tests: a strict in-memory engine and a component that
// records every callback it receives as "name.Callback" in one shared journal.
#pragma once

#include "TestEngine.h"
#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/services/Services.h"
#include "platform/core/Time.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

inline std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

/// Records its callbacks under `label` (the object name unless set). Optional hooks let a
/// test act from inside a callback.
class Recorder : public Component {
 public:
  std::string label;
  std::function<void(Recorder&)> onUpdate, onStart, onAwake, onEnableHook;

  void Awake() override { Note("Awake"); if (onAwake) onAwake(*this); }
  void OnEnable() override { Note("OnEnable"); if (onEnableHook) onEnableHook(*this); }
  void Start() override { Note("Start"); if (onStart) onStart(*this); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); if (onUpdate) onUpdate(*this); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

  void Note(const char* what) { Journal().push_back((label.empty() ? gameObject.name : label) + "." + what); }
};

/// Journal entries that start with `prefix` (one object's story).
inline std::vector<std::string> JournalOf(const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& e : Journal())
    if (e.rfind(prefix + ".", 0) == 0) out.push_back(e);
  return out;
}

class CoreTest : public StrictEngineTest {
 protected:
  CoreTest() : StrictEngineTest(Strict()) {}
  void SetUp() override { Journal().clear(); }
  void TearDown() override {
    Journal().clear();
    if (!_assets.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(_assets, ec);
    }
  }
  static EngineConfig Strict() { return StrictEngineConfig(7); }
  /// A frame of exactly one physics step, so that counts are easy to read.
  static constexpr float kStep = 0.02f;
  /// Restarts the strict engine on a scratch assets folder, which goes with the test.
  void RestartOn(const std::filesystem::path& assets) {
    _assets = assets;
    EngineConfig c = Strict();
    c.assetsFolder = assets;
    Restart(c);
  }
  std::filesystem::path _assets;  ///< the scratch assets folder of RestartOn, if any
};

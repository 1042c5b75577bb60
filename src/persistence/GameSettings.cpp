#include "persistence/GameSettings.h"

#include "platform/base/AtomicFile.h"
#include "platform/core/GameObject.h"
#include "platform/engine/Engine.h"
#include "platform/services/Services.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace {

// The current engine's: each run reads its own data folder's file once.
struct State {
  bool loaded = false;
  std::filesystem::path folder;  // the data folder the values were read from
  bool sound = true;
  bool haptics = true;
};

State& S() { return Engine::Current().Slot<State>(); }

bool InMemory() { return Engine::HasCurrent() && Engine::Current().Config().inMemoryServices; }

// A missing file is a first run; a broken one is said once in the log and read as the
// defaults. It stays as it is until the player flips a switch, which rewrites it whole.
void Load() {
  State& s = S();
  // Asked every frame by the settings panel: compared by reference, not copied.
  const std::filesystem::path& folder = Application::DataFolder();
  if (s.loaded && s.folder == folder) return;
  s = State{};
  s.loaded = true;
  s.folder = folder;
  if (InMemory()) return;
  const std::filesystem::path file = GameSettings::File();
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  try {
    const nlohmann::json j = nlohmann::json::parse(text.str());
    if (!j.is_object()) throw std::runtime_error("not a JSON object");
    for (const auto& [key, target] : {std::pair<const char*, bool*>{"sound", &s.sound}, {"haptics", &s.haptics}}) {
      if (!j.contains(key)) continue;
      if (!j.at(key).is_boolean()) throw std::runtime_error(std::string("\"") + key + "\" is not true or false");
      *target = j.at(key).get<bool>();
    }
  } catch (const std::exception& e) {
    s.sound = s.haptics = true;
    Debug::Log(file.string() + ": " + e.what() + "; sound and haptics stay on");
  }
}

void Save() {
  if (InMemory()) return;
  const State& s = S();
  const std::string bytes = nlohmann::json{{"sound", s.sound}, {"haptics", s.haptics}}.dump(1) + "\n";
  try {
    std::filesystem::create_directories(GameSettings::File().parent_path());
    const std::string warning = AtomicFile::Write(GameSettings::File(), bytes);
    if (!warning.empty()) Debug::Log(warning);
  } catch (const std::exception& e) {
    Debug::Log(std::string("settings not saved: ") + e.what());
  }
}

}  // namespace

std::filesystem::path GameSettings::File() { return Application::DataFolder() / "settings.json"; }

bool GameSettings::SoundOn() {
  Load();
  return S().sound;
}

bool GameSettings::HapticsOn() {
  Load();
  Haptics::SetEnabled(S().haptics);
  return S().haptics;
}

void GameSettings::SetSoundOn(bool on) {
  Load();
  S().sound = on;
  Save();
}

void GameSettings::SetHapticsOn(bool on) {
  Load();
  S().haptics = on;
  Haptics::SetEnabled(on);
  Save();
}

void GameSettings::Reset() {
  // Each engine starts unread; with none current there is nothing to forget.
  if (Engine::HasCurrent()) S() = State{};
}

#include "persistence/GameSettings.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/JsonText.h"
#include "platform/base/SmallFile.h"
#include "platform/core/GameObject.h"
#include "platform/engine/Engine.h"
#include "platform/services/Services.h"

#include <nlohmann/json.hpp>


namespace {

// The current engine's: each run reads its own data folder's file once.
struct State {
  bool loaded = false;
  std::filesystem::path folder;  // the data folder the values were read from
  bool sound = true;
  bool haptics = true;
  bool unreadable = false;  // the file is there but could not be read: never saved over
};

State& S() { return Engine::Current().Slot<State>(); }

bool InMemory() { return Engine::HasCurrent() && Engine::Current().Config().inMemoryServices; }

// A missing file is a first run; a broken one is said once in the log and read as the
// defaults. It stays as it is until the player flips a switch, which rewrites it whole.
// A file that cannot be read (not a regular file, over the cap, a read error) is never
// saved over, as with the progress: it may be the player's good file on a bad mount.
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
  std::string text, problem;
  const SmallFileRead read =
      ReadSmallFile(file, {GameSettings::kMaxFileBytes, "a settings file", "; move it away to save the switches again"},
                    text, problem);
  if (read == SmallFileRead::kMissing) return;
  if (read == SmallFileRead::kUnreadable) {
    s.unreadable = true;
    Debug::Log("Settings file " + file.string() + " " + problem + "; sound and haptics stay on and nothing is saved over it");
    return;
  }
  const json_text::Shape shape = json_text::Examine(text);
  std::string damage = shape.damage;
  if (damage.empty() && !shape.isObject) damage = "is not a JSON object";
  if (damage.empty()) {
    if (shape.byteOrderMark)
      Debug::Log("Settings file " + file.string() + " starts with a UTF-8 byte order mark; read it as if it had none");
    for (const json_text::Member& member : json_text::Members(text)) {
      bool* target = member.key == "sound" ? &s.sound : member.key == "haptics" ? &s.haptics : nullptr;
      if (!target) continue;
      if (member.value != "true" && member.value != "false") {
        damage = "\"" + member.key + "\" is not true or false";
        break;
      }
      *target = member.value == "true";
    }
  }
  if (!damage.empty()) {
    s.sound = s.haptics = true;
    Debug::Log("Settings file " + file.string() + " " + damage + "; sound and haptics stay on");
  }
}

void Save() {
  if (InMemory()) return;
  const State& s = S();
  if (s.unreadable) {
    Debug::Log("Settings not saved: " + GameSettings::File().string() + " cannot be read, so it is not saved over");
    return;
  }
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

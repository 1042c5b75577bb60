// Fuzz target for the preference file: any bytes as prefs.json must load (or be set aside
// as prefs.json.corrupt with an empty store), and a write afterwards must leave a file
// that loads again with every value the store held. It holds a player's progress.
#include "FuzzFolder.h"
#include "QuietEngine.h"

#include "platform/services/Backends.h"
#include "platform/services/Services.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {
bool LogMentions(const std::string& text) {
  for (const std::string& line : Debug::Captured())
    if (line.find(text) != std::string::npos) return true;
  return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietEngine();
  const fs::path folder = fuzz::ScratchFolder() / "prefs";
  std::error_code ec;
  fs::remove_all(folder, ec);  // also the .corrupt copies of the last input
  fs::create_directories(folder);
  fuzz::WriteFile(folder / "prefs.json", fuzz::AsText(data, size));

  std::unique_ptr<PrefsBackend> store = MakeFilePrefsBackend(folder);
  const bool setAside = fs::exists(folder / "prefs.json.corrupt");
  const std::optional<int> levelBefore = store->Get("Level");
  if (setAside && levelBefore) std::abort();  // a refused file must not leak values in
  if (setAside != LogMentions("prefs.json.corrupt")) std::abort();  // the player's file is accounted for

  // The values the file held, as the store should have read them.
  std::map<std::string, int> held;
  if (!setAside) {
    const nlohmann::json doc = nlohmann::json::parse(fuzz::AsText(data, size));
    for (const auto& [key, value] : doc.items()) held[key] = value.get<int>();
  }
  for (const auto& [key, value] : held)
    if (store->Get(key) != value) std::abort();

  store->Set("FuzzKey", 7);
  if (store->Get("FuzzKey") != 7) std::abort();
  store->Delete("Level");
  store.reset();

  // What was written is what the next start reads: the key kept, the deleted one gone,
  // and nothing set aside this time.
  std::unique_ptr<PrefsBackend> again = MakeFilePrefsBackend(folder);
  if (again->Get("FuzzKey") != 7 || again->Get("Level").has_value()) std::abort();
  for (const auto& [key, value] : held)
    if (key != "Level" && key != "FuzzKey" && again->Get(key) != value) std::abort();
  if (fs::exists(folder / (setAside ? "prefs.json.corrupt.2" : "prefs.json.corrupt"))) std::abort();
  return 0;
}

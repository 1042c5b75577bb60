// Fuzz target for the preference file: any bytes as prefs.json must load, each key an int
// or refused on its own (kept in the file as it was, or left out when it nests deeper than
// a preferences file may), or, when the bytes are not exactly one JSON object (a NUL byte
// is damage), be set aside as prefs.json.corrupt with an empty store; and a write
// afterwards must leave a file that loads again with every value the store held. It holds
// a player's progress. Run it with -max_len=65536.
#include "FuzzFolder.h"
#include "QuietEngine.h"

#include "platform/services/Backends.h"
#include "platform/services/PrefsFile.h"
#include "platform/services/Services.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {
bool LogEndsWith(const std::string& text) {
  for (const std::string& line : Debug::Captured())
    if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0) return true;
  return false;
}
}  // namespace

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The store's reading of one JSON value: an int, or nothing (refused, kept as it was).
std::optional<int> StoreInt(const nlohmann::json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    return u <= 2147483647u ? std::optional<int>(static_cast<int>(u)) : std::nullopt;
  }
  if (v.is_number_integer()) {
    const auto i = v.get<std::int64_t>();
    return i >= -2147483648LL && i <= 2147483647LL ? std::optional<int>(static_cast<int>(i)) : std::nullopt;
  }
  return std::nullopt;
}

/// Levels of objects and lists in `v` (a scalar: 0), counted without recursion.
int Depth(const nlohmann::json& v) {
  int deepest = 0;
  std::vector<std::pair<const nlohmann::json*, int>> work{{&v, 0}};
  while (!work.empty()) {
    auto [node, depth] = work.back();
    work.pop_back();
    if (!node->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    for (const auto& child : *node) work.emplace_back(&child, depth + 1);
  }
  return deepest;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietEngine();
  const fs::path folder = fuzz::ScratchFolder() / "prefs";
  std::error_code ec;
  fs::remove_all(folder, ec);  // also the .corrupt copies of the last input
  fs::create_directories(folder);
  const std::string text(fuzz::AsText(data, size));
  fuzz::WriteFile(folder / "prefs.json", text);
  Debug::ClearCapture();

  // What the file holds, as the store should read it: whole-file damage (not a JSON
  // object) sets it aside; otherwise each key is an int or refused on its own.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  const bool damaged = text.find('\0') != std::string::npos || doc.is_discarded() || !doc.is_object();
  std::map<std::string, int> held;
  std::map<std::string, nlohmann::json> odd;
  std::set<std::string> tooDeep;
  if (!damaged)
    for (const auto& [key, value] : doc.items()) {
      if (auto v = StoreInt(value)) held[key] = *v;
      else if (1 + Depth(value) > kMaxPrefsNesting) tooDeep.insert(key);
      else odd[key] = value;
    }

  std::unique_ptr<PrefsBackend> store = MakeFilePrefsBackend(folder);
  if (damaged != !fs::exists(folder / "prefs.json")) std::abort();  // set aside exactly when damaged
  const bool setAside = fs::exists(folder / "prefs.json.corrupt");
  if (setAside != damaged) std::abort();
  // The log says where it went (by the line's fixed ending: the file's text, keys and
  // parse errors included, may spell anything before it).
  if (setAside != LogEndsWith("kept it as " + (folder / "prefs.json.corrupt").string() + " and starting from defaults"))
    std::abort();
  if (!store->SaveProblem().empty()) std::abort();  // a file read whole never blocks saves
  for (const auto& [key, value] : held)
    if (store->Get(key) != value) std::abort();
  for (const auto& [key, value] : odd)
    if (store->Get(key).has_value()) std::abort();  // refused, not wrapped or rounded
  for (const std::string& key : tooDeep)
    if (store->Get(key).has_value()) std::abort();

  store->Set("FuzzKey", 7);
  if (store->Get("FuzzKey") != 7) std::abort();
  store->Delete("Level");
  store.reset();
  // Replacing a value the store could not read, or leaving one out, first puts the
  // player's file on record.
  const bool replacedOdd = odd.count("FuzzKey") || odd.count("Level") || !tooDeep.empty();
  if (!damaged && fs::exists(folder / "prefs.json.corrupt") != replacedOdd) std::abort();
  if (replacedOdd && fuzz::AsText(data, size) != ReadAll(folder / "prefs.json.corrupt")) std::abort();

  // What was written is what the next start reads: the key kept, the deleted one gone,
  // the odd values as they were, and nothing set aside this time.
  std::unique_ptr<PrefsBackend> again = MakeFilePrefsBackend(folder);
  if (again->Get("FuzzKey") != 7 || again->Get("Level").has_value()) std::abort();
  for (const auto& [key, value] : held)
    if (key != "Level" && key != "FuzzKey" && again->Get(key) != value) std::abort();
  const nlohmann::json saved = nlohmann::json::parse(ReadAll(folder / "prefs.json"));
  for (const auto& [key, value] : odd)
    if (key != "Level" && key != "FuzzKey" && saved.at(key) != value) std::abort();
  for (const std::string& key : tooDeep)
    if (key != "FuzzKey" && saved.contains(key)) std::abort();
  if (fs::exists(folder / "prefs.json.corrupt.2")) std::abort();
  return 0;
}

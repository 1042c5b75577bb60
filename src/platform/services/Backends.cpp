// The stock backends: the preference file, the analytics log, and their memory twins.
// The preference file holds a player's progress, so every write goes through a temp file
// that is synced and renamed into place, and a broken file is set aside, never overwritten.
#include "platform/core/GameObject.h"
#include "platform/services/Backends.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Compat.h"
#include "platform/base/JsonText.h"
#include "platform/base/SmallFile.h"
#include "platform/core/World.h"
#include "platform/core/Object.h"
#include "platform/services/PrefsFile.h"
#include "platform/core/Time.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

long long FrameNow() { return engine_internal::SOrNull() ? Time::FrameCount() : 0; }

/// prefs.json.corrupt, or prefs.json.corrupt.2, .3, ... so that an older set-aside file
/// is not lost either.
fs::path FreeCorruptName(const fs::path& file) {
  fs::path candidate = file;
  candidate += ".corrupt";
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)); ++n) {
    candidate = file;
    candidate += ".corrupt." + std::to_string(n);
  }
  return candidate;
}

/// A JSON value as one of the store's integers, if it is one: a whole number written
/// without fraction or exponent, within int's range. Anything else is refused, never
/// wrapped or rounded.
std::optional<int> AsInt(const nlohmann::json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(u);
  }
  if (v.is_number_integer()) {
    const auto i = v.get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(i);
  }
  return std::nullopt;
}

class FilePrefsBackend final : public PrefsBackend {
 public:
  FilePrefsBackend(const fs::path& folder, PrefsFileOps ops)
      : _folder(folder), _file(folder / "prefs.json"), _ops(std::move(ops)) {
    std::error_code ec;
    fs::create_directories(_folder, ec);
    if (_ops.readOnly) {
      _blocked = "another copy of the game is running";
      Debug::Log("Preferences: another copy of the game is using " + _folder.string() +
                 "; progress made in this one is not saved");
    }
    Load();
  }
  ~FilePrefsBackend() override { WritePending(); }

  std::optional<int> Get(std::string_view key) const override {
    auto it = _values.find(key);
    if (it == _values.end()) return std::nullopt;
    return it->second;
  }
  void Set(std::string_view key, int value) override {
    auto it = _values.find(key);
    if (it != _values.end() && it->second == value) return;
    _values[std::string(key)] = value;
    if (auto kept = _kept.find(key); kept != _kept.end()) {
      KeepOriginal();
      _kept.erase(kept);
    }
    Changed();
  }
  void Delete(std::string_view key) override {
    auto it = _values.find(key);
    auto kept = _kept.find(key);
    if (it == _values.end() && kept == _kept.end()) return;
    if (it != _values.end()) _values.erase(it);
    if (kept != _kept.end()) {
      KeepOriginal();
      _kept.erase(kept);
    }
    Changed();
  }
  std::string SaveProblem() const override { return !_blocked.empty() ? _blocked : _lastSaveFailure; }
  void HoldWrites(bool hold) override {
    _holding = hold;
    if (!hold) WritePending();
  }
  void WritePending() override {
    if (!_pending) return;
    _pending = false;
    Save();
  }

 private:
  void Load() {
    std::string text, problem;
    SmallFileRead result = SmallFileRead::kUnreadable;
    // A read error may pass (an interrupted network mount); two more tries before the
    // file counts as unreadable for this run.
    const SmallFileLimits limits{kMaxPrefsFileBytes, "a preferences file", "; move it away to save progress again"};
    for (int attempt = 0; attempt < 3 && result == SmallFileRead::kUnreadable; ++attempt)
      result = ReadSmallFile(_file, limits, text, problem, _ops.readFault);
    if (result == SmallFileRead::kMissing) return;
    if (result == SmallFileRead::kUnreadable) {
      // What could not be read may be perfectly good: never set it aside, never save over it.
      _blocked = "the save file cannot be read";
      Debug::Log("Preferences file " + _file.string() + " " + problem +
                 "; starting from defaults and saving nothing over it");
      return;
    }
    if (std::string damage = Parse(text); !damage.empty()) SetAside(damage);
  }

  /// Fills _values from the text; returns what is wrong with it as a whole, or "" when it
  /// is a JSON object. Keys whose values are not the store's integers are refused one by
  /// one and kept as the exact bytes they were, so one odd value costs none of the others
  /// and a save writes it back unchanged. A value nested deeper than a preferences file
  /// may be is left out of the next save (the file as it was is kept aside first); the
  /// nesting is measured before anything is built, so no depth costs the stack.
  std::string Parse(const std::string& text) {
    const json_text::Shape shape = json_text::Examine(text);
    if (!shape.damage.empty()) return shape.damage;
    if (!shape.isObject) return "is not a JSON object";
    if (shape.byteOrderMark)
      Debug::Log("Preferences file " + _file.string() +
                 " starts with a UTF-8 byte order mark; read it as if it had none (saves write none)");
    std::string refused, tooDeep;
    auto name = [](std::string& list, const std::string& key) {
      list += (list.empty() ? "\"" : ", \"") + key + "\"";
    };
    for (json_text::Member& member : json_text::Members(text)) {
      // A key given twice counts as its last value, as a JSON reader takes it.
      _values.erase(member.key);
      _kept.erase(member.key);
      _dropped.erase(member.key);
      std::optional<int> value;
      if (member.depth == 0) value = AsInt(nlohmann::json::parse(member.value));
      if (value) {
        _values[member.key] = *value;
      } else if (1 + member.depth > kMaxPrefsNesting) {
        _dropped.insert(member.key);
        name(tooDeep, member.key);
      } else {
        _kept[member.key] = std::string(member.value);
        name(refused, member.key);
      }
    }
    if (!refused.empty() || !tooDeep.empty()) _loadedText = text;
    if (!refused.empty())
      Debug::Log("Preferences file " + _file.string() + ": the value of " + refused +
                 " is not a whole number in the range of int; using the default there and keeping the "
                 "other keys (and that value, until the game writes the key)");
    if (!tooDeep.empty())
      Debug::Log("Preferences file " + _file.string() + ": the value of " + tooDeep + " nests more than " +
                 std::to_string(kMaxPrefsNesting) +
                 " levels deep, deeper than a preferences file may; using the other keys, and the next save "
                 "leaves that value out after keeping the file as it was beside it");
    return "";
  }

  /// Before the first value the game could not read is replaced or left out, the file as
  /// the player had it goes on record beside it, so no write of ours ever loses their bytes.
  void KeepOriginal() {
    if (_loadedText.empty() || !_blocked.empty()) return;
    _dropped.clear();
    const std::string text = std::move(_loadedText);
    _loadedText.clear();
    if (const std::optional<fs::path> same = AlreadyKept(text)) return;
    const fs::path aside = FreeCorruptName(_file);
    try {
      if (std::string warning = AtomicFile::Write(aside, text); !warning.empty()) Debug::Log("Preferences: " + warning);
      Debug::Log("Preferences: kept the file as it was before a value the game could not read was replaced or left out, as " + aside.string());
    } catch (const AtomicFile::Error& e) {
      Debug::Log(std::string("Preferences: could not keep a copy of the file before replacing its odd value: ") +
                 e.what());
    }
  }

  /// The set-aside file that already holds exactly these bytes, so that a value left
  /// odd across many starts is kept once, not once a start.
  std::optional<fs::path> AlreadyKept(const std::string& text) const {
    std::error_code ec;
    for (int n = 1;; ++n) {
      fs::path candidate = _file;
      candidate += n == 1 ? std::string(".corrupt") : ".corrupt." + std::to_string(n);
      if (!fs::exists(fs::symlink_status(candidate, ec))) return std::nullopt;
      if (fs::is_regular_file(fs::symlink_status(candidate, ec)) && fs::file_size(candidate, ec) == text.size()) {
        std::ifstream in(candidate, std::ios::binary);
        std::string have(text.size(), '\0');
        if (in.read(have.data(), static_cast<std::streamsize>(have.size())) && have == text) return candidate;
      }
    }
  }

  void SetAside(const std::string& damage) {
    _values.clear();
    _kept.clear();
    const fs::path aside = FreeCorruptName(_file);
    std::error_code ec;
    fs::rename(_file, aside, ec);
    Debug::Log("Preferences file " + _file.string() + " " + damage + "; " +
               (ec ? "could not move it aside (" + ec.message() + ")" : "kept it as " + aside.string()) +
               " and starting from defaults");
    if (ec) _blocked = "the save file is damaged and cannot be moved aside";
  }

  void Save() {
    if (!_blocked.empty()) {
      Debug::Log("Preferences not saved: " + _blocked + " (" + _file.string() + ")");
      return;
    }
    if (!_dropped.empty()) KeepOriginal();
    // Laid out as a two-space JSON dump, keys in order; kept values go in as their bytes.
    std::vector<std::pair<std::string_view, std::string>> entries;
    for (const auto& [key, raw] : _kept) entries.emplace_back(key, raw);
    for (const auto& [key, value] : _values) entries.emplace_back(key, std::to_string(value));
    std::sort(entries.begin(), entries.end());
    std::string text = "{";
    try {
      for (std::size_t i = 0; i < entries.size(); ++i)
        text += (i ? ",\n  " : "\n  ") + nlohmann::json(std::string(entries[i].first)).dump() + ": " + entries[i].second;
    } catch (const nlohmann::json::exception& e) {
      return SaveFailed(std::string("a key cannot be written (") + e.what() + ")", "a key cannot be written");
    }
    text += entries.empty() ? "}\n" : "\n}\n";
    // Never write what the next start would refuse to read.
    if (text.size() > kMaxPrefsFileBytes)
      return SaveFailed("it would be " + std::to_string(text.size()) + " bytes, more than a preferences file can be",
                        "the save would be too large");
    try {
      if (std::string warning = AtomicFile::Write(_file, text, 0644, _ops.save); !warning.empty())
        Debug::Log("Preferences: " + warning);
      _lastSaveFailure.clear();
    } catch (const AtomicFile::Error& e) {
      SaveFailed(e.what(), std::strerror(e.Errno()));
    }
  }

  void Changed() {
    _pending = true;
    if (!_holding) WritePending();
  }

  /// `why` for the log, `shortWhy` for the player.
  void SaveFailed(const std::string& why, const std::string& shortWhy) {
    Debug::Log("Preferences could not be written to " + _file.string() + " (" + why + "); the previous file is unchanged");
    _lastSaveFailure = "the last save failed: " + shortWhy;
  }

  fs::path _folder;
  fs::path _file;
  PrefsFileOps _ops;
  std::map<std::string, int, std::less<>> _values;
  std::map<std::string, std::string, std::less<>> _kept;  // refused values' bytes, written back as they were
  std::set<std::string, std::less<>> _dropped;  // values nested too deep: left out once the file is on record
  std::string _loadedText;       // the file as read, while it holds values not yet replaced
  std::string _blocked;          // why no save may touch the file this run, in the player's words
  std::string _lastSaveFailure;  // why the last save failed; cleared by the next good one
  bool _holding = false;         // the engine's frame is running: changes are written at its end
  bool _pending = false;         // changes not yet written
};

class MemoryPrefsBackend final : public PrefsBackend {
 public:
  std::optional<int> Get(std::string_view key) const override {
    auto it = _values.find(key);
    if (it == _values.end()) return std::nullopt;
    return it->second;
  }
  void Set(std::string_view key, int value) override { _values[std::string(key)] = value; }
  void Delete(std::string_view key) override {
    auto it = _values.find(key);
    if (it != _values.end()) _values.erase(it);
  }

 private:
  std::map<std::string, int, std::less<>> _values;
};

/// A float as JSON: the shortest text that reads back to the same float ("1", "0.25"),
/// and null for values JSON cannot hold (NaN, infinities).
std::string JsonNumber(float value) {
  if (!std::isfinite(value)) return "null";
  char buffer[64];
  auto [end, ec] = compat::FloatToChars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "null";
  return std::string(buffer, end);
}

class FileAnalyticsBackend final : public AnalyticsBackend {
 public:
  explicit FileAnalyticsBackend(const fs::path& folder) : _file(folder / "analytics.jsonl") {
    std::error_code ec;
    fs::create_directories(folder, ec);
  }
  bool IsInitialized() const override { return true; }
  void DesignEvent(std::string_view name, float value) override {
    Append("{\"frame\":" + std::to_string(FrameNow()) + ",\"type\":\"design\",\"name\":" +
           nlohmann::json(std::string(name)).dump() + ",\"value\":" + JsonNumber(value) + "}");
  }
  void LevelStarted(int level) override {
    Append("{\"frame\":" + std::to_string(FrameNow()) + ",\"type\":\"level_start\",\"level\":" +
           std::to_string(level) + "}");
  }

 private:
  void Append(const std::string& line) {
    std::ofstream out(_file, std::ios::app | std::ios::binary);
    out << line << '\n';
    if (!out && !_warned) {
      _warned = true;
      Debug::Log("Analytics could not be written to " + _file.string());
    }
  }
  fs::path _file;
  bool _warned = false;
};

}  // namespace

std::unique_ptr<PrefsBackend> MakeFilePrefsBackendWithOps(const fs::path& folder, PrefsFileOps ops) {
  return std::make_unique<FilePrefsBackend>(folder, std::move(ops));
}
std::unique_ptr<PrefsBackend> MakeFilePrefsBackend(const fs::path& folder) {
  return MakeFilePrefsBackendWithOps(folder, {});
}
std::unique_ptr<PrefsBackend> MakeMemoryPrefsBackend() { return std::make_unique<MemoryPrefsBackend>(); }
std::unique_ptr<AnalyticsBackend> MakeFileAnalyticsBackend(const fs::path& folder) {
  return std::make_unique<FileAnalyticsBackend>(folder);
}

void MemoryAnalyticsBackend::DesignEvent(std::string_view name, float value) {
  Event e;
  e.type = "design";
  e.name = std::string(name);
  e.value = value;
  e.frame = FrameNow();
  events.push_back(std::move(e));
}
void MemoryAnalyticsBackend::LevelStarted(int level) {
  Event e;
  e.type = "level_start";
  e.level = level;
  e.frame = FrameNow();
  events.push_back(std::move(e));
}

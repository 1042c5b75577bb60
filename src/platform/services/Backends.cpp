// The stock backends: the preference file, the analytics log, and their memory twins.
// The preference file holds a player's progress, so every write goes through a temp file
// that is synced and renamed into place, and a broken file is set aside, never overwritten.
#include "platform/core/GameObject.h"
#include "platform/services/Backends.h"

#include "platform/engine/Engine.h"
#include "platform/core/Object.h"
#include "platform/services/PrefsFile.h"
#include "platform/core/Time.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

long long FrameNow() { return Engine::HasCurrent() ? Time::FrameCount() : 0; }

bool WriteAllAndSync(const fs::path& file, const std::string& text) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  const bool synced = ::fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

/// prefs.json.corrupt, or prefs.json.corrupt.2, .3, ... so that an older set-aside file
/// is not lost either.
fs::path FreeCorruptName(const fs::path& file) {
  fs::path candidate = file;
  candidate += ".corrupt";
  std::error_code ec;
  for (int n = 2; fs::exists(candidate, ec); ++n) {
    candidate = file;
    candidate += ".corrupt." + std::to_string(n);
  }
  return candidate;
}

class FilePrefsBackend final : public PrefsBackend {
 public:
  FilePrefsBackend(const fs::path& folder, PrefsFileOps ops)
      : _folder(folder), _file(folder / "prefs.json"), _ops(std::move(ops)) {
    if (!_ops.rename)
      _ops.rename = [](const fs::path& from, const fs::path& to) {
        std::error_code ec;
        fs::rename(from, to, ec);
        return !ec;
      };
    std::error_code ec;
    fs::create_directories(_folder, ec);
    Load();
  }

  std::optional<int> Get(std::string_view key) const override {
    auto it = _values.find(key);
    if (it == _values.end()) return std::nullopt;
    return it->second;
  }
  void Set(std::string_view key, int value) override {
    auto it = _values.find(key);
    if (it != _values.end() && it->second == value) return;
    _values[std::string(key)] = value;
    Save();
  }
  void Delete(std::string_view key) override {
    auto it = _values.find(key);
    if (it == _values.end()) return;
    _values.erase(it);
    Save();
  }

 private:
  void Load() {
    std::error_code ec;
    if (!fs::exists(_file, ec)) return;
    std::string problem;
    std::ifstream in(_file, std::ios::binary);
    if (!in) {
      problem = std::string("cannot be read (") + std::strerror(errno) + ")";
    } else {
      std::stringstream buffer;
      buffer << in.rdbuf();
      problem = Parse(buffer.str());
    }
    if (problem.empty()) return;
    _values.clear();
    const fs::path aside = FreeCorruptName(_file);
    fs::rename(_file, aside, ec);
    Debug::Log("Preferences file " + _file.string() + " " + problem + "; " +
               (ec ? "could not move it aside (" + ec.message() + ")" : "kept it as " + aside.string()) +
               " and starting from defaults");
    if (ec) _saveBlocked = true;  // never overwrite a file we could not set aside
  }

  /// Fills _values from the text; returns what is wrong with it, or "" when it is fine.
  std::string Parse(const std::string& text) {
    nlohmann::json doc;
    try {
      doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
      return std::string("is not valid JSON (") + e.what() + ")";
    }
    if (!doc.is_object()) return "is not a JSON object";
    for (auto it = doc.begin(); it != doc.end(); ++it) {
      const auto& v = it.value();
      if (!v.is_number_integer()) return "has a value that is not a whole number at key \"" + it.key() + "\"";
      const auto wide = v.get<std::int64_t>();
      if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
        return "has a value out of range at key \"" + it.key() + "\"";
      _values[it.key()] = static_cast<int>(wide);
    }
    return "";
  }

  void Save() {
    if (_saveBlocked) {
      Debug::Log("Preferences not saved: " + _file.string() + " could not be set aside earlier");
      return;
    }
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : _values) doc[key] = value;
    const std::string text = doc.dump(2) + "\n";
    fs::path temp = _file;
    temp += ".tmp";
    bool ok = WriteAllAndSync(temp, text);
    if (ok) {
      try {
        ok = _ops.rename(temp, _file);
      } catch (...) {
        ok = false;
      }
    }
    if (!ok) {
      Debug::Log("Preferences could not be written to " + _file.string() + "; the previous file is unchanged");
      return;
    }
    SyncFolder(_folder);
  }

  fs::path _folder;
  fs::path _file;
  PrefsFileOps _ops;
  std::map<std::string, int, std::less<>> _values;
  bool _saveBlocked = false;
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
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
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

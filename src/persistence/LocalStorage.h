// A small key-value store kept in the binary file "data.dt" in the data folder, read on
// first use and rewritten whole on every write. The game's own progress lives in the
// preference keys (PrefsWrapper); this store offers a gold balance and a level number.
#pragma once

#include "persistence/Nrbf.h"
#include "platform/base/Context.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class LocalStorage {
 public:
  /// "gold", default 0 when absent.
  static int Gold();
  /// Stores the gold balance and rewrites the file.
  static void SetGold(int value);
  /// "level", default 1 when absent; a stored 0 also reads as 1.
  static int Level();
  /// Stores the level number and rewrites the file.
  static void SetLevel(int value);

  /// Forgets the current engine's store in memory (and its path), so that the next access
  /// reads the file of the data folder then current. For a new data folder and for tests;
  /// with no engine current there is nothing to forget.
  static void Unload();

  /// Reads a store file. A missing file is std::nullopt; a file that cannot be read or
  /// decoded, or that holds something other than a Dictionary<string, object>, throws
  /// DataError (Nrbf::TypeError for the latter) naming the file, the offset and the fault.
  static std::optional<Nrbf::Dictionary> ReadFile(const std::filesystem::path& file);
  /// Writes a store file without ever leaving a half-written one (AtomicFile::Write:
  /// a temp file of its own, synced and renamed over `file`, the folder synced). A store
  /// that ReadFile would refuse (over kMaxFileBytes, text that is not UTF-8, ...) is
  /// refused before the file is touched. On failure the old file is untouched; throws
  /// DataError. Returns "" or a warning: the new file is in place but its folder could
  /// not be synced.
  static std::string WriteFile(const std::filesystem::path& file, const Nrbf::Dictionary& data);

  /// Tests only, planted in the current engine: called at each step of WriteFile
  /// ("temp-written", "temp-synced", "renamed"), and asked before each of its system
  /// calls (see AtomicFile::Hooks); a step hook that throws interrupts the save there.
  /// Empty to remove.
  static void SetSaveHookForTests(std::function<void(std::string_view step)> hook);
  static void SetSaveFaultForTests(std::function<int(std::string_view call)> fault);
  /// Tests only, planted in the current engine: asked before each system call of ReadFile ("open", "read"); a non-zero
  /// errno makes it fail so.
  static void SetReadFaultForTests(std::function<int(std::string_view call)> fault);

  /// The largest file ReadFile accepts. A store of a few keys takes a few kilobytes; the
  /// cap bounds what a hostile file can make the reader hold in memory.
  static constexpr std::uintmax_t kMaxFileBytes = 1u << 20;

 private:
  /// The data folder + "/data.dt".
  static const std::filesystem::path& StoredDataPath();
  static Nrbf::Dictionary& Data();
  static void EnsureData();
  static void Save();
  /// The value under `key` as a T; when absent, init() is stored in memory only (the
  /// file is not written) and returned. A value of another type throws Nrbf::TypeError.
  template <class T>
  static T Get(std::string_view key, const std::function<T()>& init);
  template <class T>
  static void Set(std::string_view key, T value);

  /// The store and its path in memory: the current engine's, since each engine may have a
  /// data folder of its own.
  struct Loaded {
    std::optional<Nrbf::Dictionary> data;
    std::optional<std::filesystem::path> storedDataPath;
  };
  static Loaded& Current();
};

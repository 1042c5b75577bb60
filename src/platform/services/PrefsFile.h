// The preference file's storage steps, exposed so that tests can make one of them fail
// (a read error at start, a full disk, a process dying between writing and renaming).
#pragma once

#include "platform/base/AtomicFile.h"
#include "platform/services/Services.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

struct PrefsFileOps {
  /// Faults and steps of every save (AtomicFile::Hooks).
  AtomicFile::Hooks save;
  /// Asked before each system call of the load ("open", "read") with its name; a
  /// non-zero answer makes that call fail with that errno.
  std::function<int(std::string_view call)> readFault;
  /// Another copy of the game holds the data folder: load, never write.
  bool readOnly = false;
};

/// MakeFilePrefsBackend with replaceable storage steps; unset steps use the real ones.
std::unique_ptr<PrefsBackend> MakeFilePrefsBackendWithOps(const std::filesystem::path& folder, PrefsFileOps ops);

/// The largest preferences file that is read. A store of the game's keys takes about a
/// hundred bytes; the cap bounds what a stray file can cost in memory and in every save.
inline constexpr std::uintmax_t kMaxPrefsFileBytes = 1u << 20;

/// The deepest a preferences file may nest objects and lists, its own braces counted. The
/// game writes one level (its integers); a value kept for someone else may nest within
/// the rest. Deeper values are left out at the next save, after the file as it was is
/// kept beside it.
inline constexpr int kMaxPrefsNesting = 64;

// The preference file's storage steps, exposed so that tests can make one of them fail
// (a process dying between writing the temp file and renaming it).
#pragma once

#include "platform/services/Services.h"

#include <filesystem>
#include <functional>
#include <memory>

struct PrefsFileOps {
  /// Moves the finished temp file over prefs.json; false (or a throw) means it failed.
  std::function<bool(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
};

/// MakeFilePrefsBackend with replaceable storage steps; unset steps use the real ones.
std::unique_ptr<PrefsBackend> MakeFilePrefsBackendWithOps(const std::filesystem::path& folder, PrefsFileOps ops);

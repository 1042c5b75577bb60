// Saving a file so that a crash, a full disk or a second process never leaves a torn or
// empty one: the one way every file of the game is written (preferences, the data file,
// settings, caches). Also the lock that keeps two processes off one data folder.
// Depends on nothing of the engine, so every layer can use it.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

class AtomicFile {
 public:
  /// A save that did not happen: the old file is untouched. what() names the file, the
  /// step and the system's reason; Errno() is that reason's number.
  class Error : public std::runtime_error {
   public:
    Error(const std::string& what, int error) : std::runtime_error(what), _errno(error) {}
    int Errno() const { return _errno; }

   private:
    int _errno;
  };

  /// Test seams. `fault` is asked before each system call of a save with the call's name
  /// ("open", "write", "fsync", "close", "rename", "fsync-folder"); a non-zero answer makes
  /// that call fail with that errno. `step` is told "temp-written", "temp-synced" and
  /// "renamed" as the save passes them; a throw from it interrupts the save there and
  /// goes on to the caller (the temp file is removed, the old file stays).
  struct Hooks {
    std::function<int(std::string_view call)> fault;
    std::function<void(std::string_view step)> step;
  };

  /// Replaces the contents of `file` with `bytes`, all or nothing:
  ///  1. a temp file of a name unique to this process ("<file>.tmp.<pid>.<n>") is created
  ///     beside it with O_EXCL and O_NOFOLLOW, so nothing planted under a temp name can
  ///     redirect the write and two processes never share one;
  ///  2. the bytes are written and fsync'd, the temp renamed over the file, the folder
  ///     fsync'd.
  /// When `file` is a symbolic link the link stays and the file it points to is replaced.
  /// Temp files another process left behind are removed only once older than
  /// kStaleTempAge, never while a live save may be using them.
  /// Throws Error when the file was not replaced (the old one is intact). Returns "" on
  /// success, or a warning when the new file is in place but the folder could not be
  /// synced (the save is done; only its durability across a power cut is in doubt).
  static std::string Write(const std::filesystem::path& file, std::string_view bytes, int mode = 0644,
                           const Hooks& hooks = {});

  /// Told the file (the link's target, for a link) of every save that replaced one, once
  /// the new file is in place. Where the folder lives in memory and lasting storage is
  /// written separately (the browser build), this is where that write is asked for. One
  /// listener for the process; an empty function removes it.
  static void SetSavedListener(std::function<void(const std::filesystem::path& file)> listener);

  /// Leftover temp files older than this are someone's crash, not a save in progress.
  static constexpr std::chrono::minutes kStaleTempAge{60};
};

/// An exclusive lock on a folder (flock(2) on "<folder>/.lock"), held while the object
/// lives; a process that dies releases it at once. flock locks belong to an open file, so
/// two locks taken in one process also exclude each other.
class FolderLock {
 public:
  /// Takes the lock, waiting up to `wait` for another holder to let go; nullopt if it is
  /// still held then. Throws AtomicFile::Error if the lock file cannot be opened at all.
  static std::optional<FolderLock> Acquire(const std::filesystem::path& folder,
                                           std::chrono::milliseconds wait = std::chrono::milliseconds(0));
  FolderLock(FolderLock&& other) noexcept : _fd(other._fd) { other._fd = -1; }
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

  /// "<folder>/.lock".
  static std::filesystem::path LockFile(const std::filesystem::path& folder);

 private:
  explicit FolderLock(int fd) : _fd(fd) {}
  int _fd = -1;
};

// All-or-nothing file saves and the data folder's lock. A save never opens the file it
// replaces: readers see the old inode until the rename swaps in the new one.
#include "platform/base/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const fs::path& file, const std::string& what, int error) {
  throw AtomicFile::Error(file.string() + ": " + what + ": " + std::strerror(error), error);
}

/// The system call's errno, or the injected one.
int Injected(const AtomicFile::Hooks& hooks, std::string_view call) { return hooks.fault ? hooks.fault(call) : 0; }

struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  int Release() {
    const int f = fd;
    fd = -1;
    return f;
  }
};

/// The file a save must replace: `file` itself, or what its chain of links ends at (a
/// player who links prefs.json into a synced folder keeps the link).
fs::path SaveTarget(const fs::path& file) {
  fs::path target = file;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    std::error_code ec;
    const fs::path next = fs::read_symlink(target, ec);
    if (ec) Fail(target, "cannot read the link", ec.value());
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  Fail(file, "cannot follow the link", ELOOP);
}

/// Temp files of earlier saves: the fixed name older versions used ("<name>.tmp"), which
/// no current save writes, goes at once; a "<name>.tmp.<pid>.<n>" goes only once it is
/// old enough that no save can still be writing it. Directories are never touched.
void SweepLeftovers(const fs::path& target) {
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const std::string legacy = target.filename().string() + ".tmp";
  const std::string prefix = legacy + ".";
  const auto now = std::chrono::system_clock::now();
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const bool isLegacy = name == legacy;
    if (!isLegacy && name.rfind(prefix, 0) != 0) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    const auto modified = std::chrono::system_clock::from_time_t(st.st_mtime);
    if (isLegacy || now - modified > AtomicFile::kStaleTempAge) ::unlink(it->path().c_str());
  }
}

std::atomic<unsigned> g_tempCounter{0};

std::function<void(const fs::path&)>& SavedListener() {
  static std::function<void(const fs::path&)> listener;
  return listener;
}

}  // namespace

std::string AtomicFile::Write(const fs::path& file, std::string_view bytes, int mode, const Hooks& hooks) {
  const fs::path target = SaveTarget(file);
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  SweepLeftovers(target);

  // A replaced file keeps its permissions; a player who made it private keeps it private.
  if (struct stat st {}; ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode = static_cast<int>(st.st_mode & 07777);

  fs::path temp;
  Descriptor out;
  for (int attempt = 0; out.fd < 0; ++attempt) {
    temp = target;
    temp += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(g_tempCounter++);
    int error = Injected(hooks, "open");
    if (!error) {
      out.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (out.fd < 0) error = errno;
    }
    // A name taken by a crashed process of the same pid: try the next one.
    if (out.fd < 0 && (error != EEXIST || attempt >= 100)) Fail(temp, "cannot create the temporary file", error);
  }

  try {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = -1;
      if (int error = Injected(hooks, "write")) {
        errno = error;
      } else {
        n = ::write(out.fd, bytes.data() + done, bytes.size() - done);
      }
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail(temp, "cannot write", errno);
      }
      done += static_cast<std::size_t>(n);
    }
    if (hooks.step) hooks.step("temp-written");
    if (int error = Injected(hooks, "fsync")) Fail(temp, "cannot flush to disk", error);
    if (::fsync(out.fd) != 0) Fail(temp, "cannot flush to disk", errno);
    if (hooks.step) hooks.step("temp-synced");
    // close() is where some file systems report a failed write; a save it fails is not done.
    const int fd = out.Release();
    int error = Injected(hooks, "close");
    if (::close(fd) != 0 && !error) error = errno;
    if (error) Fail(temp, "cannot finish writing", error);
    error = Injected(hooks, "rename");
    if (!error && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
    if (error) Fail(target, "cannot replace the file", error);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  if (const auto& listener = SavedListener()) listener(target);
  if (hooks.step) hooks.step("renamed");

  // The new file is in place; only whether the rename survives a power cut is unsure now.
  int error = Injected(hooks, "fsync-folder");
  if (!error) {
    Descriptor dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0) {
      error = errno;
    } else if (::fsync(dir.fd) != 0 && errno != EINVAL) {
      error = errno;
    }
  }
  if (error) return target.string() + " was saved, but its folder could not be synced: " + std::strerror(error);
  return {};
}

void AtomicFile::SetSavedListener(std::function<void(const fs::path& file)> listener) {
  SavedListener() = std::move(listener);
}

// --- FolderLock ------------------------------------------------------------------------

fs::path FolderLock::LockFile(const fs::path& folder) { return folder / ".lock"; }

std::optional<FolderLock> FolderLock::Acquire(const fs::path& folder, std::chrono::milliseconds wait) {
  const fs::path file = LockFile(folder);
  // O_NOFOLLOW: a link planted as the lock file must not make us create files elsewhere.
  Descriptor lock{::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644)};
  if (lock.fd < 0) Fail(file, "cannot open the lock file", errno);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(lock.fd, LOCK_EX | LOCK_NB) == 0) return FolderLock(lock.Release());
    if (errno != EWOULDBLOCK && errno != EINTR) Fail(file, "cannot lock", errno);
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    if (_fd >= 0) ::close(_fd);
    _fd = other._fd;
    other._fd = -1;
  }
  return *this;
}

FolderLock::~FolderLock() {
  if (_fd >= 0) ::close(_fd);
}

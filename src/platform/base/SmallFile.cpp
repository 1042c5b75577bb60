/*
 * Reads a whole file through one descriptor: open, check type and size, then read in chunks up to
 * the cap. Each failure returns at once with its reason in `problem`, except a missing file, which
 * has its own result. `text` is complete only on kWhole; a failure may leave it untouched or
 * partly filled.
 */
#include "platform/base/SmallFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SmallFileRead ReadSmallFile(const std::filesystem::path& file, const SmallFileLimits& limits, std::string& text,
                            std::string& problem, const std::function<int(std::string_view call)>& fault) {
  auto injected = [&](std::string_view call) { return fault ? fault(call) : 0; };
  int error = injected("open");
  const int fd = error ? -1 : ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (!error) error = errno;
    if (error == ENOENT) return SmallFileRead::kMissing;
    problem = std::string("cannot be opened (") + std::strerror(error) + ")";
    return SmallFileRead::kUnreadable;
  }
  // Closes the descriptor on every return below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // Asks about the open descriptor, not the path, so the file checked is the file read even if the
  // name is replaced meanwhile.
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    problem = std::string("cannot be examined (") + std::strerror(errno) + ")";
    return SmallFileRead::kUnreadable;
  }
  if (!S_ISREG(st.st_mode)) {
    problem = "is not a regular file";
    return SmallFileRead::kUnreadable;
  }
  if (static_cast<std::uintmax_t>(st.st_size) > limits.maxBytes) {
    problem = "is " + std::to_string(st.st_size) + " bytes, more than " + std::string(limits.kind) + " can be (" +
              std::to_string(limits.maxBytes) + ")" + std::string(limits.tooLargeAdvice);
    return SmallFileRead::kUnreadable;
  }
  text.clear();
  char buffer[16384];
  for (;;) {
    ssize_t n = -1;
    if (int e = injected("read")) {
      errno = e;
    } else {
      n = ::read(fd, buffer, sizeof buffer);
    }
    if (n < 0) {
      // A signal interrupted the call before any data came; the retry asks `fault` again too.
      if (errno == EINTR) continue;
      problem = std::string("cannot be read (") + std::strerror(errno) + ")";
      return SmallFileRead::kUnreadable;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // The size checked earlier may be outdated, so the cap is tested again after each chunk;
    // `text` can exceed it by at most one buffer.
    if (text.size() > limits.maxBytes) {
      problem = "grew past " + std::to_string(limits.maxBytes) + " bytes while it was read";
      return SmallFileRead::kUnreadable;
    }
  }
  return SmallFileRead::kWhole;
}

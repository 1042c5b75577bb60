/* Fault injection for tools/fault_trials.sh, loaded with LD_PRELOAD into the game: makes
 * the FAULT_AT-th write(2), fsync(2)/fdatasync(2) or rename(2) on a file under FAULT_DIR
 * fail with FAULT_ERRNO, and counts those calls (FAULT_REPORT gets "write N fsync N
 * rename N" at exit). Calls on other files (the terminal, the assets) pass untouched. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Defines functions with the names of the C library's calls, so that the preloaded versions are
   found first. Each wrapper looks up the real function once with dlsym, tests whether the file is
   under the chosen directory, and only then lets Fails count the call and decide its fate. The
   counters are shared by the wrappers and written out at exit. */
static long counts[3];
/* These index both counts and names, so the order must match the strings below. */
enum { kWrite, kFsync, kRename };
static const char* names[3] = {"write", "fsync", "rename"};

/* A plain text prefix test: FAULT_DIR must be written in the same form as the paths. When it is
   unset, nothing matches. */
static int Under(const char* path) {
  const char* dir = getenv("FAULT_DIR");
  return dir && path && strncmp(path, dir, strlen(dir)) == 0;
}

static int FdUnder(int fd) {
  char link[64], path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  /* readlink adds no terminator, so one byte is kept free for the zero written below. */
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return 0;
  path[n] = 0;
  return Under(path);
}

/* Counts the call; non-zero when this one is to fail. */
static int Fails(int kind, const char* what) {
  /* Counted before the settings are read, so a run without FAULT_CALL still yields totals. */
  ++counts[kind];
  const char* call = getenv("FAULT_CALL");
  const char* at = getenv("FAULT_AT");
  /* Equality makes just one call fail: with FAULT_AT=3 the third fails and the fourth goes
     through. */
  if (!call || !at || strcmp(call, names[kind]) != 0 || atol(at) != counts[kind]) return 0;
  const char* err = getenv("FAULT_ERRNO");
  errno = err ? atoi(err) : EIO;
  char line[4200];
  const int len = snprintf(line, sizeof line, "fault_shim: %s #%ld on %s fails with errno %d\n", names[kind],
                           counts[kind], what, errno);
  /* Writing the message may change errno, which the caller must see as set above. */
  const int saved = errno;
  static ssize_t (*realWrite)(int, const void*, size_t);
  if (!realWrite) realWrite = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  realWrite(2, line, (size_t)len);
  errno = saved;
  return 1;
}

static const char* FdPath(int fd, char* path, size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, size - 1);
  path[n > 0 ? n : 0] = 0;
  return path;
}

ssize_t write(int fd, const void* buf, size_t count) {
  static ssize_t (*real)(int, const void*, size_t);
  if (!real) real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  char path[4096];
  if (fd > 2 && FdUnder(fd) && Fails(kWrite, FdPath(fd, path, sizeof path))) return -1;
  return real(fd, buf, count);
}

int fsync(int fd) {
  static int (*real)(int);
  if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  char path[4096];
  if (FdUnder(fd) && Fails(kFsync, FdPath(fd, path, sizeof path))) return -1;
  return real(fd);
}

int fdatasync(int fd) {
  static int (*real)(int);
  if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
  char path[4096];
  /* Shares the fsync counter, so after one fsync this call is number 2. */
  if (FdUnder(fd) && Fails(kFsync, FdPath(fd, path, sizeof path))) return -1;
  return real(fd);
}

int rename(const char* from, const char* to) {
  static int (*real)(const char*, const char*);
  if (!real) real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  /* Counted once even if both paths match. On failure the real rename is not run, so both names
     stay as they were. */
  if ((Under(from) || Under(to)) && Fails(kRename, to)) return -1;
  return real(from, to);
}

/* Runs on a normal exit, but not after _exit or a fatal signal. */
__attribute__((destructor)) static void Report(void) {
  const char* report = getenv("FAULT_REPORT");
  if (!report) return;
  FILE* f = fopen(report, "w");
  if (!f) return;
  fprintf(f, "write %ld fsync %ld rename %ld\n", counts[kWrite], counts[kFsync], counts[kRename]);
  fclose(f);
}

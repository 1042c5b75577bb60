// Kill trials for the two files that hold a player's progress: a child saves a counter in
// a loop through the game's own code (the preference store, or the data file), telling
// the parent each number it has saved; the parent kills it with SIGKILL at a random
// moment and checks that the file still reads whole and holds at least the last number
// the child saw saved (nothing rolled back) and at most the one it was saving.
//   tally_save_stress kill prefs|data DIR TRIALS [MAX_DELAY_US]
// Prints one summary line; exits 1 if any trial found a torn, unreadable or rolled-back file.
// (The writer modes, "write prefs|data DIR FD", are what the parent runs as its child.)
#include "persistence/LocalStorage.h"
#include "persistence/Nrbf.h"
#include "platform/services/Backends.h"
#include "platform/services/Services.h"
#include "game/RegisterGame.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/// The counter as the next start of the game would read it; nullopt if it cannot.
std::optional<long long> Stored(const std::string& kind, const fs::path& dir, std::string& problem) {
  try {
    if (kind == "prefs") {
      const fs::path file = dir / "prefs.json";
      if (!fs::exists(file)) return 0;
      std::ifstream in(file, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const auto doc = nlohmann::json::parse(text);
      return doc.at("Level").get<long long>();
    }
    auto data = LocalStorage::ReadFile(dir / "data.dt");
    if (!data) return 0;
    return data->Find("gold")->AsInt32();
  } catch (const std::exception& e) {
    problem = e.what();
    return std::nullopt;
  }
}

[[noreturn]] void Write(const std::string& kind, const fs::path& dir, int fd) {
  std::string problem;
  long long n = Stored(kind, dir, problem).value_or(0);
  std::unique_ptr<PrefsBackend> prefs;
  if (kind == "prefs") prefs = MakeFilePrefsBackend(dir);
  for (;;) {
    ++n;
    if (prefs) {
      prefs->Set("Level", static_cast<int>(n));
      if (!prefs->SaveProblem().empty()) std::_Exit(3);
    } else {
      Nrbf::Dictionary d;
      d.Set("gold", Nrbf::Value::Int32(static_cast<int>(n)));
      d.Set("level", Nrbf::Value::Int32(7));
      (void)LocalStorage::WriteFile(dir / "data.dt", d);
    }
    // Saved: the parent may now rely on it.
    if (::write(fd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) std::_Exit(4);
  }
}

int Kill(const std::string& kind, const fs::path& dir, long trials, long maxDelayUs) {
  fs::create_directories(dir);
  std::mt19937_64 random(12345);
  long unreadable = 0, rolledBack = 0, ahead = 0, tempsLeft = 0, setAside = 0, childFailed = 0, noSave = 0;
  for (long trial = 0; trial < trials; ++trial) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return 2;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(pipeFds[0]);
      const std::string fd = std::to_string(pipeFds[1]);
      ::execl("/proc/self/exe", "tally_save_stress", "write", kind.c_str(), dir.c_str(), fd.c_str(),
              static_cast<char*>(nullptr));
      std::_Exit(5);
    }
    ::close(pipeFds[1]);
    // Every other trial first waits for one save, so that most kills land amid a run of
    // saves rather than in the child's start-up; the rest may hit the first save too.
    long long acked = -1, n = 0;
    if (trial % 2 == 1 && ::read(pipeFds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) acked = n;
    const long delay = static_cast<long>(random() % static_cast<unsigned long>(maxDelayUs + 1));
    ::usleep(static_cast<useconds_t>(delay));
    ::kill(pid, SIGKILL);
    while (::read(pipeFds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) acked = n;
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) ++childFailed;
    if (acked < 0) ++noSave;

    std::string problem;
    const std::optional<long long> stored = Stored(kind, dir, problem);
    if (!stored) {
      ++unreadable;
      std::fprintf(stderr, "trial %ld: unreadable: %s\n", trial, problem.c_str());
      continue;
    }
    if (acked >= 0 && *stored < acked) {
      ++rolledBack;
      std::fprintf(stderr, "trial %ld: rolled back to %lld after %lld was saved\n", trial, *stored, acked);
    }
    if (acked >= 0 && *stored > acked + 1) ++ahead;
    // What a kill leaves: temp files (aged out later by the saves themselves; here the
    // trials come faster than any age, so they are counted and cleared), never a file
    // set aside as damaged.
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (name.find(".tmp.") != std::string::npos) {
        ++tempsLeft;
        fs::remove(entry.path());
      }
      if (name.find(".corrupt") != std::string::npos) ++setAside;
    }
  }
  std::string problem;
  std::printf("%s: %ld kill trials (%ld killed before their first save), final value %lld: %ld unreadable, "
              "%ld rolled back, %ld ahead of the save in flight, %ld set aside, %ld temp files left by kills, "
              "%ld children that did not die by the kill\n",
              kind.c_str(), trials, noSave, Stored(kind, dir, problem).value_or(-1), unreadable, rolledBack, ahead,
              setAside, tempsLeft, childFailed);
  return unreadable || rolledBack || ahead || setAside || childFailed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  RegisterGame();
  const std::string mode = argc > 1 ? argv[1] : "";
  const std::string kind = argc > 2 ? argv[2] : "";
  if ((kind == "prefs" || kind == "data") && mode == "write" && argc == 5) Write(kind, argv[3], std::atoi(argv[4]));
  if ((kind == "prefs" || kind == "data") && mode == "kill" && (argc == 5 || argc == 6))
    return Kill(kind, argv[3], std::atol(argv[4]), argc == 6 ? std::atol(argv[5]) : 20000);
  std::fprintf(stderr, "usage: tally_save_stress kill prefs|data DIR TRIALS [MAX_DELAY_US]\n");
  return 2;
}

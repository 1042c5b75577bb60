// The tallysnake command line: parsed into options once, checked whole, so that a typo
// gives one clear line before anything starts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

/// A bad command line; the message is the one line to print.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CommandLine {
  bool headless = false;
  std::vector<std::string> scenes;  ///< first replaces all, the rest load additively
  bool scenesGiven = false;         ///< false: `scenes` holds the default
  std::optional<long long> frames;  ///< stop after this many frames
  int fps = 60;                     ///< headless frame rate (fixed frame time 1/fps)
  bool fpsGiven = false;            ///< false: `fps` holds the default
  std::optional<std::uint64_t> seed;
  std::string dataDir;
  std::optional<int> screenWidth;
  std::optional<int> screenHeight;
  std::string recordFile;
  std::string replayFile;
  std::string dumpFile;
  std::string screenshotFile;
  std::string fontPath;
  /// Ask for an OpenGL ES 3.0 context, the one phones give (the default when the build sets
  /// TALLY_DEFAULT_GLES).
  bool gles = false;
  /// Safe-area insets in drawable pixels (a notch, rounded corners, a home bar): top, right,
  /// bottom, left. The HUD keeps out of them.
  std::optional<std::array<int, 4>> insets;
  bool debug = false;  ///< start with the debug overlay and buttons shown
  bool bot = false;
  std::optional<int> levels;  ///< with --bot: stop once this many levels have ended
  std::optional<int> census;  ///< with --bot: a census line on stderr every this many level starts
  bool help = false;
  bool checkScenes = false;   ///< --check-scenes: check every scene and template file, then exit
  bool verifyLevels = false;  ///< --verify-levels: the autopilot plays each level --seeds times
  int seeds = 10;             ///< with --verify-levels: runs per level
  int carried = 2;            ///< with --verify-levels: the head digit each level starts with
  int minWins = 8;            ///< with --verify-levels: wins a level needs in every ten runs
  int tapEvery = 2;           ///< with --verify-levels: frames between the autopilot's taps in the shoot-out

  /// Throws UsageError naming the bad argument.
  static CommandLine Parse(const std::vector<std::string>& args);
  static CommandLine Parse(int argc, char** argv);
  /// The usage lines and one line per option, from the same table the parser reads.
  static const char* Usage();
  /// Every option's long name, in the order --help lists them.
  static std::vector<std::string> OptionNames();
};

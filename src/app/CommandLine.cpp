// Parsing of the tallysnake command line. Every option is checked here, before the engine
// starts, so that a mistake costs one line and no half-started run.
#include "app/CommandLine.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

#include <charconv>

namespace {

// Accepts `text` only if the whole of it is a number within `min` and `max`, both included.
// `from_chars` skips no spaces and takes no plus sign; "60fps" stops at the f and fails the end
// test, an empty text or an overflow sets `ec`, and for an unsigned `T` a minus sign is refused,
// so `--seed -1` does not wrap to a huge seed.
template <class T> T Integer(const std::string& option, const std::string& text, T min, T max) {
  T value{};
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || p != text.data() + text.size() || value < min || value > max)
    throw UsageError(option + " expects a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                     ", got \"" + text + "\"");
  return value;
}

}  // namespace

const char* CommandLine::Usage() {
  return "usage: tallysnake [--headless] [--scene NAME]... [--frames N] [--fps 60] [--seed S]\n"
         "                  [--data-dir DIR] [--screen WxH] [--record FILE | --replay FILE]\n"
         "                  [--dump FILE] [--screenshot FILE.png] [--bot] [--levels N] [--font PATH]\n"
         "                  [--gles] [--insets T,R,B,L] [--debug]\n"
         "       tallysnake --check-scenes\n"
         "       tallysnake --verify-levels [--seeds K] [--scene NAME]... [--seed S] [--carried D]\n";
}

// Drops `argv[0]`, the program's name; the other overload expects arguments only.
CommandLine CommandLine::Parse(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return Parse(args);
}

// One pass fills `cl`, then the checks after the loop judge the options together. The first
// mistake throws, so a caller never gets a half-filled result. A repeated option overwrites its
// earlier value, except `--scene`, which adds to the list.
CommandLine CommandLine::Parse(const std::vector<std::string>& args) {
  CommandLine cl;
  // Remember that the option itself appeared, for the checks after the loop; the number in `cl`
  // need not tell a given value from a default.
  bool seedsGiven = false, carriedGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string option = args[i];
    std::string inlineValue;
    bool hasInline = false;
    // Splits at the first equals sign only: `--data-dir=a=b` becomes option `--data-dir` with
    // value "a=b". Arguments that do not start with two dashes are left whole.
    if (auto eq = option.find('='); option.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = option.substr(eq + 1);
      option = option.substr(0, eq);
      hasInline = true;
    }
    // Without an inline value this takes the next argument and moves `i` past it, so a branch may
    // call it only once; a second call would swallow the following option.
    auto value = [&]() -> std::string {
      if (hasInline) return inlineValue;
      if (i + 1 >= args.size()) throw UsageError(option + " needs a value");
      return args[++i];
    };
    // The checks after the loop read an empty string as "not given", so `--record=` has to be
    // refused here or it would pass as if absent.
    auto nonEmpty = [&]() {
      std::string v = value();
      if (v.empty()) throw UsageError(option + " needs a non-empty value");
      return v;
    };
    // Refuses `--bot=no`, which would otherwise switch the bot on.
    auto flag = [&]() {
      if (hasInline) throw UsageError(option + " takes no value");
    };
    if (option == "--headless") {
      flag();
      cl.headless = true;
    } else if (option == "--scene") {
      std::string name = value();
      if (!SceneManager::IsValidSceneName(name))
        throw UsageError("--scene \"" + name + "\" is not a scene name (plain identifiers only: letters, digits, _)");
      cl.scenes.push_back(name);
    } else if (option == "--frames") {
      cl.frames = Integer<long long>(option, value(), 0, 1000000000LL);
    } else if (option == "--fps") {
      cl.fps = Integer<int>(option, value(), 1, 1000);
      cl.fpsGiven = true;
    } else if (option == "--seed") {
      cl.seed = Integer<std::uint64_t>(option, value(), 0, UINT64_MAX);
    } else if (option == "--data-dir") {
      cl.dataDir = nonEmpty();
    } else if (option == "--screen") {
      const std::string v = value();
      // "1080x1920" splits at index 4 into "1080" and "1920". A missing side or a second x, as in
      // "1080x" or "1x2x3", leaves a part that `Integer` refuses. Width and height are set
      // together, so a result never has one without the other.
      const auto x = v.find('x');
      if (x == std::string::npos) throw UsageError("--screen expects WIDTHxHEIGHT in pixels, e.g. 1080x1920, got \"" + v + "\"");
      cl.screenWidth = Integer<int>("--screen width", v.substr(0, x), 1, 16384);
      cl.screenHeight = Integer<int>("--screen height", v.substr(x + 1), 1, 16384);
    } else if (option == "--record") {
      cl.recordFile = nonEmpty();
    } else if (option == "--replay") {
      cl.replayFile = nonEmpty();
    } else if (option == "--dump") {
      cl.dumpFile = nonEmpty();
    } else if (option == "--screenshot") {
      cl.screenshotFile = nonEmpty();
    } else if (option == "--font") {
      cl.fontPath = nonEmpty();
    } else if (option == "--gles") {
      flag();
      cl.gles = true;
    } else if (option == "--insets") {
      const std::string v = value();
      std::array<int, 4> insets{};
      std::size_t start = 0;
      // For "96,0,48,0" the commas are at 2, 4 and 7, so the parts start at 0, 3, 5 and 8, and the
      // last one runs to the end of the text.
      for (int k = 0; k < 4; ++k) {
        const std::size_t comma = v.find(',', start);
        const bool last = k == 3;
        // The first three parts must end at a comma and the fourth must not: "1,2,3" fails at `k`
        // = 2, "1,2,3,4,5" at `k` = 3.
        if (last != (comma == std::string::npos))
          throw UsageError("--insets expects four pixel counts TOP,RIGHT,BOTTOM,LEFT, e.g. 96,0,48,0, got \"" + v + "\"");
        insets[k] = Integer<int>("--insets", v.substr(start, last ? std::string::npos : comma - start), 0, 4096);
        // On the last pass `comma` is `npos` and this wraps to 0, which does no harm because the
        // loop ends there.
        start = comma + 1;
      }
      cl.insets = insets;
    } else if (option == "--debug") {
      flag();
      cl.debug = true;
    } else if (option == "--bot") {
      flag();
      cl.bot = true;
    } else if (option == "--levels") {
      cl.levels = Integer<int>(option, value(), 1, 1000000);
    } else if (option == "--check-scenes") {
      flag();
      cl.checkScenes = true;
    } else if (option == "--verify-levels") {
      flag();
      cl.verifyLevels = true;
    } else if (option == "--seeds") {
      cl.seeds = Integer<int>(option, value(), 1, 1000);
      seedsGiven = true;
    } else if (option == "--carried") {
      const std::string v = value();
      cl.carried = Integer<int>(option, v, 2, 1 << 26);
      // Clearing the lowest set bit leaves zero only for a power of two: 8 & 7 is 0, while 12 & 11
      // is 8 and is refused. Zero and 1 would pass this test, but the range above has already
      // excluded them.
      if ((cl.carried & (cl.carried - 1)) != 0)
        throw UsageError("--carried expects a head digit, a power of two from 2 to 67108864, got \"" + v + "\"");
      carriedGiven = true;
    } else if (option == "--help" || option == "-h") {
      // Only sets the flag; parsing goes on, so a mistake elsewhere on the line still throws.
      cl.help = true;
    } else {
      // Quotes `args[i]`, not `option`, so the user sees the argument as typed, inline value
      // included; no value was taken on this path, so `i` still points at it.
      throw UsageError("unknown option \"" + args[i] + "\" (see --help)");
    }
  }
  // Combinations are judged only once all arguments are read, so their order does not matter:
  // `--levels 3 --bot` is as good as `--bot --levels 3`.
  if (!cl.recordFile.empty() && !cl.replayFile.empty())
    throw UsageError("--record and --replay cannot be used together");
  if (cl.bot && !cl.replayFile.empty()) throw UsageError("--bot and --replay cannot be used together");
  if (cl.levels && !cl.bot) throw UsageError("--levels needs --bot");
  if (cl.headless && !cl.screenshotFile.empty())
    throw UsageError("--screenshot needs the window: drop --headless (under Xvfb or SDL_VIDEODRIVER=offscreen)");
  if (cl.headless && cl.gles) throw UsageError("--gles needs the window: drop --headless");
  // Has to come before the default scene is added below; after that the list is never empty and
  // could not show whether the user named one.
  cl.scenesGiven = !cl.scenes.empty();
  if (seedsGiven && !cl.verifyLevels) throw UsageError("--seeds needs --verify-levels");
  if (carriedGiven && !cl.verifyLevels) throw UsageError("--carried needs --verify-levels");
  if (cl.checkScenes && cl.verifyLevels) throw UsageError("--check-scenes and --verify-levels cannot be used together");
  if (cl.checkScenes || cl.verifyLevels) {
    // Both run headless on their own; options of a played run would be ignored silently.
    if (cl.bot || cl.levels || cl.frames || !cl.recordFile.empty() || !cl.replayFile.empty() || !cl.dumpFile.empty() ||
        !cl.screenshotFile.empty())
      throw UsageError(std::string(cl.checkScenes ? "--check-scenes" : "--verify-levels") +
                       " runs on its own: drop --bot, --levels, --frames, --record, --replay, --dump and --screenshot");
    if (cl.checkScenes && !cl.scenes.empty()) throw UsageError("--check-scenes checks every file; drop --scene");
    return cl;  // --scene names the levels to verify; none means every level
  }
  // A played run always leaves here with at least one scene to load.
  if (cl.scenes.empty()) cl.scenes.push_back("StartMenuScene");
  return cl;
}

// Parsing of the tallysnake command line. Every option is checked here, before the engine
// starts, so that a mistake costs one line and no half-started run.
#include "app/CommandLine.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

#include <charconv>

namespace {

// Reads the whole text as a decimal number and returns it only if it lies in min..max; anything
// else becomes a UsageError naming the option. T sets the accepted form: an unsigned T refuses a
// minus sign, and no T accepts a leading plus or space.
template <class T> T Integer(const std::string& option, const std::string& text, T min, T max) {
  T value{};
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Three separate refusals: ec catches empty text, non-digits and overflow of T; the pointer test
  // catches trailing characters, so "60x" stops at the x and fails; the range test comes last. For
  // --seed the range is all of uint64, so there only ec can catch a number that is too large.
  if (ec != std::errc() || p != text.data() + text.size() || value < min || value > max)
    throw UsageError(option + " expects a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                     ", got \"" + text + "\"");
  return value;
}

/// What parsing collects beside the options themselves.
struct Parsing {
  // Refers to the CommandLine that Parse is filling, so a Parsing must not outlive it.
  CommandLine& cl;
  // Set by the options whose fields already have a usable default. After the loop the value alone
  // could not tell whether "--seeds 10" was typed, and Parse must refuse such an option without
  // --verify-levels.
  bool seedsGiven = false, carriedGiven = false, minWinsGiven = false, tapEveryGiven = false;
};

/// One option: its name (and short name), the value it takes ("" for a flag), the line
/// --help prints for it, and what it does to the command line.
struct OptionSpec {
  const char* name;
  // Null when the option has no short form; FindOption and MakeUsage test for that before using
  // it.
  const char* shortName;
  // Also steers the parser: an empty string means the option consumes no further argument. Never
  // null, because its first character is read without a check.
  const char* value;
  const char* help;
  // A plain function pointer, so the lambdas in the table cannot capture anything; whatever they
  // change goes through p. They report a bad value by throwing UsageError.
  void (*apply)(Parsing& p, const std::string& option, const std::string& value);
};

// Refuses an empty value such as "--record=". The checks in Parse read an empty file name as
// "option not given", so letting one through would make the option vanish without a word.
std::string NonEmpty(const std::string& option, const std::string& value) {
  if (value.empty()) throw UsageError(option + " needs a non-empty value");
  return value;
}

// The one list of options: the parser reads it, --help prints it.
const OptionSpec kOptions[] = {
    {"--headless", nullptr, "", "no window: a fixed frame time of 1/fps, log lines on stderr",
     [](Parsing& p, const std::string&, const std::string&) { p.cl.headless = true; }},
    {"--scene", nullptr, "NAME", "the first replaces everything, later ones load on top (default StartMenuScene)",
     [](Parsing& p, const std::string&, const std::string& v) {
       if (!SceneManager::IsValidSceneName(v))
         throw UsageError("--scene \"" + v + "\" is not a scene name (plain identifiers only: letters, digits, _)");
       // Appends, so a repeated --scene keeps every name in the order typed; other options that
       // take a value overwrite the earlier one.
       p.cl.scenes.push_back(v);
     }},
    {"--frames", nullptr, "N", "stop after N frames",
     [](Parsing& p, const std::string& o, const std::string& v) { p.cl.frames = Integer<long long>(o, v, 0, 1000000000LL); }},
    {"--fps", nullptr, "N", "headless frame rate (default 60)",
     [](Parsing& p, const std::string& o, const std::string& v) {
       p.cl.fps = Integer<int>(o, v, 1, 1000);
       p.cl.fpsGiven = true;
     }},
    {"--seed", nullptr, "S", "seed of the shared random generator (default: the clock)",
     [](Parsing& p, const std::string& o, const std::string& v) { p.cl.seed = Integer<std::uint64_t>(o, v, 0, UINT64_MAX); }},
    {"--data-dir", nullptr, "DIR", "where prefs.json, analytics.jsonl and the window's cache live",
     [](Parsing& p, const std::string& o, const std::string& v) { p.cl.dataDir = NonEmpty(o, v); }},
    {"--screen", nullptr, "WxH", "screen size in pixels (headless default 1080x1920; window 540x960)",
     [](Parsing& p, const std::string&, const std::string& v) {
       // Splits at the first x: "1080x1920" gives "1080" and "1920". In "1x2x3" the height text is
       // "2x3", which Integer refuses.
       const auto x = v.find('x');
       if (x == std::string::npos)
         throw UsageError("--screen expects WIDTHxHEIGHT in pixels, e.g. 1080x1920, got \"" + v + "\"");
       // The label passed as the option name makes the error say which half was wrong.
       p.cl.screenWidth = Integer<int>("--screen width", v.substr(0, x), 1, 16384);
       p.cl.screenHeight = Integer<int>("--screen height", v.substr(x + 1), 1, 16384);
     }},
    {"--record", nullptr, "FILE", "write the run's input to FILE",
     [](Parsing& p, const std::string& o, const std::string& v) { p.cl.recordFile = NonEmpty(o, v); }},
    {"--replay", nullptr, "FILE", "play FILE's input instead of the device's, with its seed and screen",
     [](Parsing& p, const std::string& o, const std::string& v) { p.cl.replayFile = NonEmpty(o, v); }},
    {"--dump", nullptr, "FILE", "at the end, write every loaded scene's objects as JSON",
     [](Parsing& p, const std::string& o, const std::string& v) { p.cl.dumpFile = NonEmpty(o, v); }},
    {"--screenshot", nullptr, "FILE.png", "save the last frame (needs the window)",
     [](Parsing& p, const std::string& o, const std::string& v) { p.cl.screenshotFile = NonEmpty(o, v); }},
    {"--bot", nullptr, "", "the autopilot plays",
     [](Parsing& p, const std::string&, const std::string&) { p.cl.bot = true; }},
    {"--levels", nullptr, "N", "with --bot: stop once N levels have been won or lost",
     [](Parsing& p, const std::string& o, const std::string& v) { p.cl.levels = Integer<int>(o, v, 1, 1000000); }},
    {"--census", nullptr, "N", "with --bot: at the first level start and every N-th, what the engine holds on stderr",
     [](Parsing& p, const std::string& o, const std::string& v) { p.cl.census = Integer<int>(o, v, 1, 1000000); }},
    {"--font", nullptr, "PATH", "TrueType font for labels",
     [](Parsing& p, const std::string& o, const std::string& v) { p.cl.fontPath = NonEmpty(o, v); }},
    {"--gles", nullptr, "", "ask for an OpenGL ES 3.0 context, as phones have",
     [](Parsing& p, const std::string&, const std::string&) { p.cl.gles = true; }},
    {"--insets", nullptr, "T,R,B,L", "safe-area insets in screen pixels: the HUD keeps out of them",
     [](Parsing& p, const std::string&, const std::string& v) {
       // Filled locally and stored only once all four numbers have passed.
       std::array<int, 4> insets{};
       std::size_t start = 0;
       for (int k = 0; k < 4; ++k) {
         const std::size_t comma = v.find(',', start);
         const bool last = k == 3;
         // The first three numbers must be followed by a comma and the fourth must not. "1,2,3"
         // fails at k = 2, where no comma is left; "1,2,3,4,5" fails at k = 3, where one still
         // follows.
         if (last != (comma == std::string::npos))
           throw UsageError("--insets expects four pixel counts TOP,RIGHT,BOTTOM,LEFT, e.g. 96,0,48,0, got \"" + v +
                            "\"");
         // For "96,0,48,0" the parts start at 0, 3, 5 and 8. An empty part, as in "1,,2,3", is
         // refused by Integer.
         insets[static_cast<std::size_t>(k)] =
             Integer<int>("--insets", v.substr(start, last ? std::string::npos : comma - start), 0, 4096);
         // After the fourth number comma is npos and this wraps to 0, which is harmless because
         // the loop ends there.
         start = comma + 1;
       }
       p.cl.insets = insets;
     }},
    {"--debug", nullptr, "", "start with the debug overlay and buttons shown",
     [](Parsing& p, const std::string&, const std::string&) { p.cl.debug = true; }},
    {"--check-scenes", nullptr, "", "check every scene and template file, then exit",
     [](Parsing& p, const std::string&, const std::string&) { p.cl.checkScenes = true; }},
    {"--verify-levels", nullptr, "", "the autopilot plays every level --seeds times and prints a table",
     [](Parsing& p, const std::string&, const std::string&) { p.cl.verifyLevels = true; }},
    {"--seeds", nullptr, "K", "with --verify-levels: runs per level (default 10)",
     [](Parsing& p, const std::string& o, const std::string& v) {
       p.cl.seeds = Integer<int>(o, v, 1, 1000);
       p.seedsGiven = true;
     }},
    {"--carried", nullptr, "D", "with --verify-levels: the head digit each level starts with (default 2)",
     [](Parsing& p, const std::string& o, const std::string& v) {
       p.cl.carried = Integer<int>(o, v, 2, 1 << 26);
       // A power of two has a single bit set, so clearing its lowest bit leaves zero: 8 & 7 is 0,
       // but 12 & 11 is 8. Zero would pass this test too; the lower bound of 2 above keeps it out.
       if ((p.cl.carried & (p.cl.carried - 1)) != 0)
         throw UsageError("--carried expects a head digit, a power of two from 2 to 67108864, got \"" + v + "\"");
       p.carriedGiven = true;
     }},
    {"--min-wins", nullptr, "W", "with --verify-levels: wins a level needs in every ten runs (default 8)",
     [](Parsing& p, const std::string& o, const std::string& v) {
       p.cl.minWins = Integer<int>(o, v, 0, 10);
       p.minWinsGiven = true;
     }},
    {"--tap-every", nullptr, "F",
     "with --verify-levels: frames between the autopilot's taps in the shoot-out (default 2, as fast as it goes)",
     [](Parsing& p, const std::string& o, const std::string& v) {
       p.cl.tapEvery = Integer<int>(o, v, 2, 600);
       p.tapEveryGiven = true;
     }},
    {"--help", "-h", "", "print this and exit",
     [](Parsing& p, const std::string&, const std::string&) { p.cl.help = true; }},
};

// Matches the exact long or short name, with no abbreviations, and returns a pointer into the
// static table, or null for an unknown name.
const OptionSpec* FindOption(const std::string& name) {
  for (const OptionSpec& entry : kOptions)
    if (name == entry.name || (entry.shortName && name == entry.shortName)) return &entry;
  return nullptr;
}

// The synopsis is written by hand while the option list comes from kOptions, so a new option
// appears in the list by itself but must be added to the synopsis here.
std::string MakeUsage() {
  std::string out =
      "usage: tallysnake [--headless] [--scene NAME]... [--frames N] [--fps 60] [--seed S]\n"
      "                  [--data-dir DIR] [--screen WxH] [--record FILE | --replay FILE]\n"
      "                  [--dump FILE] [--screenshot FILE.png] [--bot] [--levels N] [--census N]\n"
      "                  [--font PATH] [--gles] [--insets T,R,B,L] [--debug]\n"
      "       tallysnake --check-scenes\n"
      "       tallysnake --verify-levels [--seeds K] [--scene NAME]... [--seed S] [--carried D]\n"
      "                              [--min-wins W] [--tap-every F]\n"
      "\n"
      "options (a value also as --option=VALUE):\n";
  for (const OptionSpec& entry : kOptions) {
    std::string left = std::string("  ") + entry.name;
    if (entry.shortName) left += std::string(", ") + entry.shortName;
    if (*entry.value) left += std::string(" ") + entry.value;
    // Help texts line up at column 26; a left part that is already that wide gets two spaces
    // instead, so the two never run together.
    if (left.size() < 26) left.resize(26, ' ');
    else left += "  ";
    out += left + entry.help + "\n";
  }
  return out;
}

}  // namespace

// The text is built on the first call and kept in a static, so the returned pointer stays valid
// after the call.
const char* CommandLine::Usage() {
  static const std::string usage = MakeUsage();
  return usage.c_str();
}

// Long names only, in table order; short forms such as -h are not included.
std::vector<std::string> CommandLine::OptionNames() {
  std::vector<std::string> names;
  for (const OptionSpec& entry : kOptions) names.emplace_back(entry.name);
  return names;
}

// Skips argv[0], the program name, and leaves the rest to the overload below.
CommandLine CommandLine::Parse(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return Parse(args);
}

// Works in two passes: the loop applies each option through its table entry, then the combinations
// are checked, so the order of options on the line does not matter. Any mistake throws UsageError
// and the caller gets no partly filled result. --help is an ordinary flag here, so errors
// elsewhere on the line still throw.
CommandLine CommandLine::Parse(const std::vector<std::string>& args) {
  CommandLine cl;
  Parsing parsing{cl};
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string option = args[i];
    std::string inlineValue;
    bool hasInline = false;
    // Only names starting with "--" are split, at the first equals sign, so "--font=a=b" has the
    // value "a=b". "-h=1" stays whole and is refused as unknown.
    if (auto eq = option.find('='); option.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = option.substr(eq + 1);
      option = option.substr(0, eq);
      hasInline = true;
    }
    const OptionSpec* entry = FindOption(option);
    if (!entry) throw UsageError("unknown option \"" + args[i] + "\" (see --help)");
    std::string value;
    // hasInline is kept apart from the text so that "--bot=" is refused too, although its value is
    // empty.
    if (!*entry->value) {
      if (hasInline) throw UsageError(option + " takes no value");
    } else if (hasInline) {
      value = inlineValue;
    } else {
      if (i + 1 >= args.size()) throw UsageError(option + " needs a value");
      // Steps i past the value so that the loop does not read it as an option. The next argument
      // is taken whatever it starts with.
      value = args[++i];
    }
    entry->apply(parsing, option, value);
  }
  const bool seedsGiven = parsing.seedsGiven, carriedGiven = parsing.carriedGiven;
  if (!cl.recordFile.empty() && !cl.replayFile.empty())
    throw UsageError("--record and --replay cannot be used together");
  if (cl.bot && !cl.replayFile.empty()) throw UsageError("--bot and --replay cannot be used together");
  if (cl.levels && !cl.bot) throw UsageError("--levels needs --bot");
  if (cl.census && !cl.bot) throw UsageError("--census needs --bot");
  if (cl.headless && !cl.screenshotFile.empty())
    throw UsageError("--screenshot needs the window: drop --headless (under Xvfb or SDL_VIDEODRIVER=offscreen)");
  if (cl.headless && cl.gles) throw UsageError("--gles needs the window: drop --headless");
  // Must be noted before the default scene is added below, after which the list is never empty.
  cl.scenesGiven = !cl.scenes.empty();
  if (seedsGiven && !cl.verifyLevels) throw UsageError("--seeds needs --verify-levels");
  if (carriedGiven && !cl.verifyLevels) throw UsageError("--carried needs --verify-levels");
  if (parsing.minWinsGiven && !cl.verifyLevels) throw UsageError("--min-wins needs --verify-levels");
  if (parsing.tapEveryGiven && !cl.verifyLevels) throw UsageError("--tap-every needs --verify-levels");
  // Past this check at most one of the two modes is set, so the message below can name the right
  // one.
  if (cl.checkScenes && cl.verifyLevels) throw UsageError("--check-scenes and --verify-levels cannot be used together");
  if (cl.checkScenes || cl.verifyLevels) {
    // Both run headless on their own; options of a played run would be ignored silently.
    if (cl.bot || cl.levels || cl.frames || !cl.recordFile.empty() || !cl.replayFile.empty() || !cl.dumpFile.empty() ||
        !cl.screenshotFile.empty())
      throw UsageError(std::string(cl.checkScenes ? "--check-scenes" : "--verify-levels") +
                       " runs on its own: drop --bot, --levels, --frames, --record, --replay, --dump and --screenshot");
    if (cl.checkScenes && !cl.scenes.empty()) throw UsageError("--check-scenes checks every file; drop --scene");
    // Returning here also skips the default scene, which would otherwise be taken as the one level
    // to verify.
    return cl;  // --scene names the levels to verify; none means every level
  }
  if (cl.scenes.empty()) cl.scenes.push_back("StartMenuScene");
  return cl;
}

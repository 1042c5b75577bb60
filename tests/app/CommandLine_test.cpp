// The command line: every option read, and one clear message for every mistake.
#include "app/CommandLine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

// The options are combined so that all of them are legal together: --levels and --census are
// accepted only beside --bot, and --replay or --screenshot would be refused next to --record,
// --bot or --headless. An option added here must respect those pairings, or Parse throws before a
// single field is checked.
TEST(CommandLine, ReadsEveryOption) {
  // Both spellings of a value appear in one line, "--fps=30" joined and the others apart, so the
  // reader has to switch between them without losing its place in the list.
  const CommandLine cl = CommandLine::Parse({"--headless", "--scene", "Main", "--scene", "Level2", "--frames", "600",
                                             "--fps=30", "--seed", "18446744073709551615", "--data-dir", "/tmp/d",
                                             "--screen", "720x1280", "--record", "r.txt", "--dump", "d.json",
                                             "--bot", "--levels", "5", "--census", "500", "--font", "f.ttf", "--debug"});
  EXPECT_TRUE(cl.headless);
  // A repeated --scene appends in the order given, and naming one replaces the start menu that a
  // plain command line would get.
  EXPECT_EQ(cl.scenes, (std::vector<std::string>{"Main", "Level2"}));
  EXPECT_EQ(cl.frames, 600);
  EXPECT_EQ(cl.fps, 30);
  // This is 2^64 − 1, the largest unsigned 64-bit number. A seed read through a signed type or a
  // double would not come back exact.
  EXPECT_EQ(cl.seed, 18446744073709551615ull);
  EXPECT_EQ(cl.dataDir, "/tmp/d");
  EXPECT_EQ(cl.screenWidth, 720);
  EXPECT_EQ(cl.screenHeight, 1280);
  EXPECT_EQ(cl.recordFile, "r.txt");
  EXPECT_EQ(cl.dumpFile, "d.json");
  EXPECT_TRUE(cl.bot);
  EXPECT_EQ(cl.levels, 5);
  EXPECT_EQ(cl.census, 500);
  EXPECT_EQ(cl.fontPath, "f.ttf");
  EXPECT_TRUE(cl.debug);
}

// --headless must stay out of this list, because the parser refuses it together with --gles.
TEST(CommandLine, ReadsThePhoneOptions) {
  const CommandLine cl = CommandLine::Parse({"--gles", "--insets", "132,8,60,0"});
  EXPECT_TRUE(cl.gles);
  // ASSERT rather than EXPECT: the next line dereferences the field, which is only valid when it
  // holds a value.
  ASSERT_TRUE(cl.insets);
  EXPECT_EQ(*cl.insets, (std::array<int, 4>{132, 8, 60, 0}));
  // Without the option the field stays empty, which keeps "not given" distinct from four insets of
  // 0.
  EXPECT_FALSE(CommandLine::Parse(std::vector<std::string>{}).insets);
}

TEST(CommandLine, DefaultsToTheStartMenuAndSixtyFramesASecond) {
  const CommandLine cl = CommandLine::Parse(std::vector<std::string>{});
  EXPECT_EQ(cl.scenes, std::vector<std::string>{"StartMenuScene"});
  EXPECT_EQ(cl.fps, 60);
  EXPECT_FALSE(cl.headless);
  EXPECT_FALSE(cl.frames);
  EXPECT_FALSE(cl.seed);
  EXPECT_FALSE(cl.debug);
}

// One refused command line, without the program name, and the part of the message that identifies
// the mistake. The match is on a substring, so an entry can leave out wording that may change.
struct BadArgs {
  std::vector<std::string> args;
  const char* message;
};

class CommandLineErrors : public ::testing::TestWithParam<BadArgs> {};

// Runs once for each entry of the three tables that instantiate this suite. Parse has to throw
// UsageError; an exception of another type is not caught here and fails the test too.
TEST_P(CommandLineErrors, AreOneClearLine) {
  try {
    CommandLine::Parse(GetParam().args);
    // Reached only when Parse returns normally, so a bad command line that is let through fails
    // here.
    FAIL() << "accepted";
  } catch (const UsageError& e) {
    EXPECT_THAT(e.what(), HasSubstr(GetParam().message));
    // A line break anywhere fails, even one at the very end of the message.
    EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
  }
}

// Several entries sit right at a limit or look alike but differ. "0x100" is width 0 by height 100,
// not a hexadecimal number, so the width is what gets refused. "-1" after --frames is taken as its
// value and rejected as a number, not read as another option. A missing value ("--scene" at the
// end) and an empty one ("--data-dir" with "") give different messages.
INSTANTIATE_TEST_SUITE_P(
    Parser, CommandLineErrors,
    ::testing::Values(BadArgs{{"--scene", "../x"}, "\"../x\" is not a scene name"},
                      BadArgs{{"--scene", "a/b"}, "is not a scene name"},
                      BadArgs{{"--scene"}, "--scene needs a value"},
                      BadArgs{{"--frames", "-1"}, "--frames expects a whole number"},
                      BadArgs{{"--frames", "12x"}, "--frames expects a whole number"},
                      BadArgs{{"--fps", "0"}, "--fps expects a whole number from 1"},
                      BadArgs{{"--seed", "-3"}, "--seed expects a whole number"},
                      BadArgs{{"--screen", "1080"}, "--screen expects WIDTHxHEIGHT"},
                      BadArgs{{"--screen", "0x100"}, "--screen width"},
                      BadArgs{{"--record", "a", "--replay", "b"}, "cannot be used together"},
                      BadArgs{{"--bot", "--replay", "b"}, "cannot be used together"},
                      BadArgs{{"--levels", "3"}, "--levels needs --bot"},
                      BadArgs{{"--census", "500"}, "--census needs --bot"},
                      BadArgs{{"--bot", "--census", "0"}, "--census expects a whole number from 1"},
                      BadArgs{{"--headless", "--screenshot", "x.png"}, "--screenshot needs the window"},
                      BadArgs{{"--headless=yes"}, "--headless takes no value"},
                      BadArgs{{"--data-dir", ""}, "needs a non-empty value"},
                      BadArgs{{"--insets", "10,0,10"}, "--insets expects four pixel counts"},
                      BadArgs{{"--insets", "10,0,10,0,5"}, "--insets expects four pixel counts"},
                      BadArgs{{"--insets", "10,-1,10,0"}, "--insets expects a whole number from 0"},
                      BadArgs{{"--insets", "a,b,c,d"}, "--insets expects a whole number"},
                      BadArgs{{"--headless", "--gles"}, "--gles needs the window"},
                      BadArgs{{"--warp"}, "unknown option \"--warp\""}));

// Each default is read from a bare --verify-levels and then overridden, so changing a default in
// the parser means changing it here as well.
TEST(CommandLine, LevelToolsTakeTheirOwnOptions) {
  const CommandLine verify = CommandLine::Parse({"--verify-levels", "--seeds", "3", "--scene", "Level4", "--seed", "9"});
  EXPECT_TRUE(verify.verifyLevels);
  EXPECT_EQ(verify.seeds, 3);
  EXPECT_EQ(verify.scenes, std::vector<std::string>{"Level4"}) << "no start menu added: the scenes are the levels";
  EXPECT_EQ(verify.seed, 9u);
  EXPECT_EQ(CommandLine::Parse({"--verify-levels"}).seeds, 10);
  EXPECT_EQ(CommandLine::Parse({"--verify-levels"}).carried, 2);
  EXPECT_EQ(CommandLine::Parse({"--verify-levels", "--carried", "64"}).carried, 64);
  // 67108864 is 2^26, the largest value --carried accepts; the error table below tries 2^27.
  EXPECT_EQ(CommandLine::Parse({"--verify-levels", "--carried=67108864"}).carried, 1 << 26);
  EXPECT_EQ(CommandLine::Parse({"--verify-levels"}).minWins, 8);
  EXPECT_EQ(CommandLine::Parse({"--verify-levels", "--min-wins", "5"}).minWins, 5);
  EXPECT_EQ(CommandLine::Parse({"--verify-levels"}).tapEvery, 2);
  EXPECT_EQ(CommandLine::Parse({"--verify-levels", "--tap-every", "16"}).tapEvery, 16);
  EXPECT_TRUE(CommandLine::Parse({"--verify-levels"}).scenes.empty());
  EXPECT_TRUE(CommandLine::Parse({"--check-scenes"}).checkScenes);
}

// --carried has two separate checks: 48 lies within 2 to 67108864 but is no power of two, while 1
// and 134217728 fall outside the range, and each gets its own message. The two level tools exclude
// each other with "cannot be used together", whereas other stray options get "runs on its own".
INSTANTIATE_TEST_SUITE_P(
    LevelTools, CommandLineErrors,
    ::testing::Values(BadArgs{{"--seeds", "4"}, "--seeds needs --verify-levels"},
                      BadArgs{{"--verify-levels", "--seeds", "0"}, "--seeds expects a whole number from 1"},
                      BadArgs{{"--carried", "64"}, "--carried needs --verify-levels"},
                      BadArgs{{"--min-wins", "5"}, "--min-wins needs --verify-levels"},
                      BadArgs{{"--verify-levels", "--min-wins", "11"}, "--min-wins expects a whole number from 0 to 10"},
                      BadArgs{{"--tap-every", "16"}, "--tap-every needs --verify-levels"},
                      BadArgs{{"--verify-levels", "--tap-every", "1"}, "--tap-every expects a whole number from 2 to 600"},
                      BadArgs{{"--verify-levels", "--carried", "48"}, "--carried expects a head digit, a power of two"},
                      BadArgs{{"--verify-levels", "--carried", "1"}, "--carried expects a whole number from 2 to 67108864"},
                      BadArgs{{"--verify-levels", "--carried", "134217728"}, "--carried expects a whole number from 2"},
                      BadArgs{{"--verify-levels", "--bot"}, "--verify-levels runs on its own"},
                      BadArgs{{"--check-scenes", "--frames", "9"}, "--check-scenes runs on its own"},
                      BadArgs{{"--check-scenes", "--scene", "Level1"}, "drop --scene"},
                      BadArgs{{"--check-scenes", "--verify-levels"}, "cannot be used together"}));

// Ties the help text to the parser's own list of names, so an option added to one but not the
// other fails.
TEST(CommandLine, TheHelpListsEveryOptionOfTheParserOnce) {
  const std::string usage = CommandLine::Usage();
  const std::vector<std::string> names = CommandLine::OptionNames();
  // The count has to be raised or lowered by hand whenever an option comes or goes.
  EXPECT_EQ(names.size(), 25u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // The character after the name keeps a short name from matching a longer one: "--seed" would
    // otherwise also be found at "--seeds". --help is followed by a comma because it shares its
    // line with -h.
    const std::string line = "\n  " + name + (name == "--help" ? "," : " ");
    const auto at = usage.find(line);
    // Stops here when the name is absent, since npos + 1 wraps to 0 and the next search would
    // start over from the beginning.
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(usage.find(line, at + 1), std::string::npos);
    // Every listed option is one the parser knows (whatever it then says of the value).
    for (const std::string& arg : {name, name + "=2"}) {
      // Parsing may succeed or complain about a missing, unwanted or unsuitable value; only
      // "unknown option" counts as a failure.
      try {
        CommandLine::Parse({arg});
      } catch (const UsageError& e) {
        EXPECT_THAT(e.what(), ::testing::Not(HasSubstr("unknown option"))) << arg;
      }
    }
  }
  EXPECT_THAT(usage, HasSubstr("\n  --help, -h "));
}

TEST(CommandLine, HelpAndAValueInlineOrApartMeanTheSame) {
  EXPECT_TRUE(CommandLine::Parse({"--help"}).help);
  EXPECT_TRUE(CommandLine::Parse({"-h"}).help);
  struct Case {
    std::vector<std::string> apart, inlined;
  };
  // Every pair is compared on all five fields, so a spelling that disturbs a field it should not
  // touch is noticed too.
  for (const Case& c : std::vector<Case>{{{"--frames", "12"}, {"--frames=12"}},
                                          {{"--screen", "720x1280"}, {"--screen=720x1280"}},
                                          {{"--insets", "1,2,3,4"}, {"--insets=1,2,3,4"}},
                                          {{"--scene", "Main"}, {"--scene=Main"}}}) {
    SCOPED_TRACE(c.apart[0]);
    const CommandLine a = CommandLine::Parse(c.apart), b = CommandLine::Parse(c.inlined);
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.screenWidth, b.screenWidth);
    EXPECT_EQ(a.screenHeight, b.screenHeight);
    EXPECT_EQ(a.insets, b.insets);
    EXPECT_EQ(a.scenes, b.scenes);
  }
  // The comparisons above would also hold if both spellings were ignored alike; this one pins an
  // actual value.
  EXPECT_EQ(CommandLine::Parse({"--screen=720x1280"}).screenHeight, 1280);
}

// A flag refuses an inline value even when it reads like "on", and a joined value goes through the
// same number check as a separate one.
INSTANTIATE_TEST_SUITE_P(Flags, CommandLineErrors,
                         ::testing::Values(BadArgs{{"--bot=1"}, "--bot takes no value"},
                                           BadArgs{{"--help=yes"}, "--help takes no value"},
                                           BadArgs{{"--frames=abc"}, "--frames expects a whole number"},
                                           BadArgs{{"--fps"}, "--fps needs a value"},
                                           BadArgs{{"-x"}, "unknown option \"-x\""}));

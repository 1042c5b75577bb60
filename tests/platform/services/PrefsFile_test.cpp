// The preference file under conditions that used to cost a player's progress: read
// errors, odd values, planted links, other processes, files that are not files, full
// disks. And the atomic save and the folder lock underneath it.
#include "../files/FilesFixture.h"

#include "platform/base/AtomicFile.h"
#include "platform/services/Backends.h"
#include "platform/services/PrefsFile.h"
#include "platform/services/Services.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

// The raw bytes of a file, for exact comparison. A file that cannot be opened gives an empty
// string and no error.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Counts the captured log lines that contain the fragment; a line counts once, however often the
// fragment occurs in it.
int LogLinesWith(const std::string& fragment) {
  int n = 0;
  for (const std::string& line : Debug::Captured())
    if (line.find(fragment) != std::string::npos) ++n;
  return n;
}

// Sorted, since a directory is listed in no fixed order. Tests compare the whole list, so a stray
// temp file or an extra copy shows up at once.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Levels at 12 tell kept progress from a store that began anew: a win takes them to 13 here, but
// only to 2 from the defaults. Tests also compare this text byte for byte, to show that the file
// was not rewritten.
constexpr const char* kProgress = R"({"Diamond": 40, "LastLevelDigit": 64, "Level": 12, "MaxLevelReached": 12})";

}  // namespace

class PrefsFileTest : public FilesFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first, as `folder` is built below its `root`.
    FilesFixture::SetUp();
    Start();
    folder = root / "data";
    fs::create_directories(folder);
  }
  /// What a win does to the store.
  static void Win(PrefsBackend& prefs) {
    // A missing key counts as 1. A win makes two Set calls, so a failing store tries to save twice
    // and tests that count log lines must expect that.
    prefs.Set("MaxLevelReached", prefs.Get("MaxLevelReached").value_or(1) + 1);
    prefs.Set("Level", prefs.Get("Level").value_or(1) + 1);
  }
  fs::path folder;
};

// --- read errors ------------------------------------------------------------------------

struct ReadFailure {
  const char* call;
  // The errno value handed to the code under test.
  int error;
  int times;  // how many calls in a row fail
};

// GoogleTest finds PrintTo by its argument type and uses it to show the parameter in messages;
// without it a struct appears as raw bytes.
void PrintTo(const ReadFailure& f, std::ostream* os) { *os << f.call << " fails " << f.times << "x with " << f.error; }

class PrefsReadFailure : public PrefsFileTest, public ::testing::WithParamInterface<ReadFailure> {};

TEST_P(PrefsReadFailure, NeverCostsTheFile) {
  const ReadFailure f = GetParam();
  Write(folder / "prefs.json", kProgress);
  // Counts down the calls still to fail. The hook refers to this local, so it must outlive the
  // backend, which is declared later and thus destroyed first.
  int left = f.times;
  PrefsFileOps ops;
  // The hook returns an errno to make a call fail, or 0 to let it through. The && comes before the
  // countdown, so only calls of the chosen kind use up a failure.
  ops.readFault = [&](std::string_view call) { return call == f.call && left-- > 0 ? f.error : 0; };
  auto prefs = MakeFilePrefsBackendWithOps(folder, ops);
  Win(*prefs);

  EXPECT_EQ(ReadText(folder / "prefs.json"), kProgress) << "a file that could not be read is never saved over";
  EXPECT_FALSE(fs::exists(folder / "prefs.json.corrupt")) << "nor set aside";
  EXPECT_EQ(prefs->Get("Level"), 2) << "the run goes on from defaults in memory";
  EXPECT_EQ(prefs->SaveProblem(), "the save file cannot be read");
  // One line, although the win sets two keys: the reason is logged once and not for each Set.
  EXPECT_EQ(LogLinesWith("saving nothing over it"), 1);
  // A second backend without the fault hook stands for the next start of the game.
  EXPECT_EQ(MakeFilePrefsBackend(folder)->Get("Level"), 12) << "the next start reads the progress again";
}

// Three failures in a row already count as unreadable, whereas the test below shows that a single
// one is overcome. 1000 stands for an error that does not go away.
INSTANTIATE_TEST_SUITE_P(Files, PrefsReadFailure,
                         ::testing::Values(ReadFailure{"open", ENFILE, 3}, ReadFailure{"open", EACCES, 1000},
                                           ReadFailure{"read", EIO, 3}, ReadFailure{"read", EIO, 1000}));

TEST_F(PrefsFileTest, AReadErrorThatPassesLoadsTheFile) {
  Write(folder / "prefs.json", kProgress);
  int left = 1;  // one failed read(), as a flaky mount gives
  PrefsFileOps ops;
  ops.readFault = [&](std::string_view call) { return call == "read" && left-- > 0 ? EIO : 0; };
  auto prefs = MakeFilePrefsBackendWithOps(folder, ops);
  Win(*prefs);
  // Compared as JSON, since the layout may change on saving. The win raised the stored 12s to 13,
  // and the keys it did not touch are still there.
  EXPECT_EQ(nlohmann::json::parse(ReadText(folder / "prefs.json")),
            (nlohmann::json{{"Diamond", 40}, {"LastLevelDigit", 64}, {"Level", 13}, {"MaxLevelReached", 13}}));
  EXPECT_EQ(prefs->SaveProblem(), "");
}

TEST_F(PrefsFileTest, AnUnreadableFileIsLeftAlone) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads a chmod 000 file";
  Write(folder / "prefs.json", kProgress);
  fs::permissions(folder / "prefs.json", fs::perms::none);
  auto prefs = MakeFilePrefsBackend(folder);
  Win(*prefs);
  // The rights are given back so that the test itself can read the file in the next line.
  fs::permissions(folder / "prefs.json", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadText(folder / "prefs.json"), kProgress);
  EXPECT_FALSE(fs::exists(folder / "prefs.json.corrupt"));
}

// Files that are not a preferences file's size or kind: nothing is read that could hang
// or swamp the start, and nothing is set aside or written over.
TEST_F(PrefsFileTest, AFifoOrAHugeFileIsRefusedWithoutReadingIt) {
  ASSERT_EQ(::mkfifo((folder / "prefs.json").c_str(), 0644), 0);
  auto fromFifo = MakeFilePrefsBackend(folder);  // with no writer, a blocking open would hang here
  fromFifo->Set("Level", 2);
  EXPECT_TRUE(fs::is_fifo(folder / "prefs.json"));
  EXPECT_EQ(fromFifo->SaveProblem(), "the save file cannot be read");
  EXPECT_EQ(LogLinesWith("is not a regular file"), 1);
  fs::remove(folder / "prefs.json");

  Write(folder / "prefs.json", kProgress);
  // The good JSON text still stands at the start of the file, so it is the size alone that gets it
  // refused.
  fs::resize_file(folder / "prefs.json", 300'000'000);  // sparse: costs no disk
  auto fromHuge = MakeFilePrefsBackend(folder);
  fromHuge->Set("Level", 2);
  EXPECT_EQ(fs::file_size(folder / "prefs.json"), 300'000'000u);
  EXPECT_EQ(fromHuge->SaveProblem(), "the save file cannot be read");
  EXPECT_EQ(LogLinesWith("is 300000000 bytes, more than a preferences file can be"), 1);
  EXPECT_FALSE(fs::exists(folder / "prefs.json.corrupt"));
}

// --- values ------------------------------------------------------------------------------

struct OddValue {
  // The value exactly as written in the file; the test puts it in for "Level" between good
  // neighbours.
  const char* json;
  const char* why;
};

void PrintTo(const OddValue& v, std::ostream* os) { *os << v.json; }

class PrefsOddValue : public PrefsFileTest, public ::testing::WithParamInterface<OddValue> {};

TEST_P(PrefsOddValue, IsRefusedAloneAndKeptOnRecord) {
  const std::string text = std::string(R"({"Diamond": 40, "LastLevelDigit": 64, "Level": )") + GetParam().json +
                           R"(, "MaxLevelReached": 12})";
  Write(folder / "prefs.json", text);
  auto prefs = MakeFilePrefsBackend(folder);
  // Cut down to 32 bits, 2^64 - 1 would read as -1 and 2^64 - 2^31 as INT_MIN. The key must count
  // as absent instead, and the other keys must still load.
  EXPECT_EQ(prefs->Get("Level"), std::nullopt) << GetParam().why << ": refused, not wrapped";
  EXPECT_EQ(prefs->Get("Diamond"), 40);
  EXPECT_EQ(prefs->Get("LastLevelDigit"), 64);
  EXPECT_EQ(prefs->Get("MaxLevelReached"), 12);

  prefs->Set("Diamond", 41);  // a save that does not touch the odd key writes it back as it was
  const auto saved = nlohmann::json::parse(ReadText(folder / "prefs.json"));
  EXPECT_EQ(saved.at("Level"), nlohmann::json::parse(GetParam().json));
  EXPECT_EQ(saved.at("Diamond"), 41);
  // Nothing is set aside yet, as the odd value still stands in prefs.json itself.
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"prefs.json"}));
  auto later = MakeFilePrefsBackend(folder);  // a later start still keeps it
  // Only now would the odd value be lost, so this Set must first put the old content into
  // prefs.json.corrupt.
  later->Set("Level", 13);
  EXPECT_EQ(nlohmann::json::parse(ReadText(folder / "prefs.json.corrupt")).at("Level"),
            nlohmann::json::parse(GetParam().json))
      << "the odd value is on record before the game replaces it";
  // The odd value has already been replaced, so a second change to the same key must not make
  // another record.
  later->Set("Level", 14);
  EXPECT_EQ(MakeFilePrefsBackend(folder)->Get("Level"), 14);
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"prefs.json", "prefs.json.corrupt"})) << "kept once";
}

// The integers lie just outside int or wrap into it when cut short. 13.0 and 1e2 are whole in
// value, but the JSON parser reads them as floating point, so they are refused too.
INSTANTIATE_TEST_SUITE_P(
    Files, PrefsOddValue,
    ::testing::Values(OddValue{"18446744073709551615", "2^64 - 1"}, OddValue{"18446744071562067968", "2^64 - 2^31"},
                      OddValue{"9223372036854775808", "2^63"}, OddValue{"2147483648", "INT_MAX + 1"},
                      OddValue{"-2147483649", "INT_MIN - 1"}, OddValue{"13.0", "a fraction"},
                      OddValue{"\"13\"", "a string"}, OddValue{"true", "a boolean"}, OddValue{"null", "null"},
                      OddValue{"[13]", "an array"}, OddValue{"1e2", "an exponent"}));

TEST_F(PrefsFileTest, TheEndsOfIntAndUnrelatedKeysAreKept) {
  // The largest and smallest int are still valid; one step further out is refused in the cases
  // above. PlayerName is no integer at all and must survive a save of another key.
  Write(folder / "prefs.json", R"({"Level": 2147483647, "Diamond": -2147483648, "PlayerName": "ann"})");
  auto prefs = MakeFilePrefsBackend(folder);
  EXPECT_EQ(prefs->Get("Level"), 2147483647);
  EXPECT_EQ(prefs->Get("Diamond"), -2147483648);
  prefs->Set("LastLevelDigit", 8);
  EXPECT_EQ(nlohmann::json::parse(ReadText(folder / "prefs.json")).at("PlayerName"), "ann");
}

// A value the game does not read goes back into the file as the very bytes it was, so
// a save costs nothing of it and the file never grows with its nesting.
TEST_F(PrefsFileTest, KeptValuesAreWrittenBackByteForByte) {
  Write(folder / "prefs.json",
        "{\"Level\": 3, \"Odd\": [1,  2.50, {\"b\" :\"\\u00e9\"}, 1E2],\n \"Name\":\"ann\" , \"Deep\": " +
            std::string(62, '[') + std::string(62, ']') + "}");
  auto prefs = MakeFilePrefsBackend(folder);
  EXPECT_EQ(prefs->Get("Level"), 3);
  prefs->Set("Diamond", 1);
  const std::string expected = "{\n  \"Deep\": " + std::string(62, '[') + std::string(62, ']') +
                               ",\n  \"Diamond\": 1,\n  \"Level\": 3,\n  \"Name\": \"ann\",\n"
                               "  \"Odd\": [1,  2.50, {\"b\" :\"\\u00e9\"}, 1E2]\n}\n";
  EXPECT_EQ(ReadText(folder / "prefs.json"), expected);
  for (int save = 0; save < 3; ++save) MakeFilePrefsBackend(folder)->Set("Diamond", 2 + save);
  EXPECT_EQ(fs::file_size(folder / "prefs.json"), expected.size()) << "saves do not grow the file";
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"prefs.json"}));
}

// Nesting deeper than a preferences file may: no crash at the start or at the save, the
// keys the game reads are kept, and the file as it was goes on record before the next
// save leaves the deep value out.
struct DeepFile {
  const char* what;
  std::string text;
  std::optional<int> level;  // what the store reads for "Level"
  bool dropped;              // the deep value is left out of the save
};

void PrintTo(const DeepFile& f, std::ostream* os) { *os << f.what; }

std::string Nested(int depth) { return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']'); }

class PrefsDeepFile : public PrefsFileTest, public ::testing::WithParamInterface<DeepFile> {};

TEST_P(PrefsDeepFile, CostsNeitherTheStackNorTheKeysTheGameReads) {
  const DeepFile& f = GetParam();
  Write(folder / "prefs.json", f.text);
  auto prefs = MakeFilePrefsBackend(folder);
  EXPECT_EQ(prefs->Get("Level"), f.level);
  EXPECT_EQ(LogLinesWith("nests more than 64 levels deep"), f.dropped ? 1 : 0);
  prefs->Set("Diamond", 1);
  EXPECT_EQ(prefs->SaveProblem(), "");
  const std::string saved = ReadText(folder / "prefs.json");
  if (f.dropped) {
    EXPECT_EQ(ReadText(folder / "prefs.json.corrupt"), f.text) << "the file as it was, on record";
    EXPECT_EQ(saved, f.level ? "{\n  \"Diamond\": 1,\n  \"Level\": 3\n}\n" : "{\n  \"Diamond\": 1\n}\n");
  } else {
    EXPECT_FALSE(fs::exists(folder / "prefs.json.corrupt"));
    EXPECT_EQ(saved, "{\n  \"Deep\": " + Nested(63) + ",\n  \"Diamond\": 1,\n  \"Level\": 3\n}\n");
  }
  auto later = MakeFilePrefsBackend(folder);
  EXPECT_EQ(later->Get("Level"), f.level);
  EXPECT_EQ(later->Get("Diamond"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PrefsDeepFile,
    ::testing::Values(
        DeepFile{"a list 63 deep under a key (64 with the file's braces)", "{\"Level\": 3, \"Deep\": " + Nested(63) + "}", 3, false},
        DeepFile{"a list 64 deep under a key", "{\"Level\": 3, \"Deep\": " + Nested(64) + "}", 3, true},
        DeepFile{"a list 800 deep under a key", "{\"Level\": 3, \"Deep\": " + Nested(800) + "}", 3, true},
        DeepFile{"a list 60000 deep under a key", "{\"Level\": 3, \"Deep\": " + Nested(60000) + "}", 3, true},
        DeepFile{"objects 60000 deep", [] {
                   std::string t;
                   for (int i = 0; i < 60000; ++i) t += "{\"a\":";
                   return t + "1" + std::string(60000, '}');
                 }(), std::nullopt, true}));

// The file is one JSON object and nothing else: a NUL byte or bytes after the object are
// damage (set aside, defaults), while white space is not. A UTF-8 byte order mark is
// read past, said in the log, and not written back.
struct WholeText {
  const char* what;
  std::string text;
  bool damaged;
  const char* log;  // one log line holds this; "": no line about the file
};

void PrintTo(const WholeText& w, std::ostream* os) { *os << w.what; }

class PrefsWholeText : public PrefsFileTest, public ::testing::WithParamInterface<WholeText> {};

TEST_P(PrefsWholeText, IsOneObjectAndNothingElse) {
  const WholeText& w = GetParam();
  Write(folder / "prefs.json", w.text);
  auto prefs = MakeFilePrefsBackend(folder);
  EXPECT_EQ(prefs->Get("Level"), w.damaged ? std::nullopt : std::optional<int>(7));
  if (*w.log) {
    EXPECT_EQ(LogLinesWith(w.log), 1);
  } else {
    EXPECT_EQ(LogLinesWith("Preferences file"), 0);
  }
  EXPECT_EQ(fs::exists(folder / "prefs.json.corrupt"), w.damaged);
  if (w.damaged) {
    EXPECT_EQ(ReadText(folder / "prefs.json.corrupt"), w.text);
  }
  prefs->Set("Diamond", 1);
  EXPECT_EQ(ReadText(folder / "prefs.json"),
            w.damaged ? "{\n  \"Diamond\": 1\n}\n" : "{\n  \"Diamond\": 1,\n  \"Level\": 7\n}\n");
}

INSTANTIATE_TEST_SUITE_P(
    Files, PrefsWholeText,
    ::testing::Values(
        WholeText{"a NUL byte and more after the object", std::string("{\"Level\": 7}\0garbage", 20), true,
                  "has a NUL byte at byte 12 (line 1, column 13)"},
        WholeText{"a NUL byte inside the object", std::string("{\"Level\": 7,\0 \"A\": 1}", 22), true,
                  "has a NUL byte at byte 12"},
        WholeText{"text after the object", "{\"Level\": 7}\ngarbage", true, "is not valid JSON"},
        WholeText{"a second object", "{\"Level\": 7}{}", true, "is not valid JSON"},
        WholeText{"white space after the object", "{\"Level\": 7}\n\t \r\n", false, ""},
        WholeText{"a UTF-8 byte order mark", "\xEF\xBB\xBF{\"Level\": 7}", false, "starts with a UTF-8 byte order mark"},
        WholeText{"two byte order marks", "\xEF\xBB\xBF\xEF\xBB\xBF{\"Level\": 7}", true, "is not valid JSON"}));

// --- saves -------------------------------------------------------------------------------

TEST_F(PrefsFileTest, PlantedLinksAreNeverWrittenThroughAndALinkedFileStaysLinked) {
  const fs::path victim = root / "victim.txt";
  // The target of all the links, outside the data folder. If a save opened its temp file through
  // one of them, this text would change.
  Write(victim, "keep me");
  // Every temp name this process may use next, and the fixed one of older versions.
  fs::create_symlink(victim, folder / "prefs.json.tmp");
  for (int n = 0; n < 64; ++n)
    fs::create_symlink(victim, folder / ("prefs.json.tmp." + std::to_string(::getpid()) + "." + std::to_string(n)));
  MakeFilePrefsBackend(folder)->Set("Level", 3);
  EXPECT_EQ(ReadText(victim), "keep me");
  EXPECT_EQ(MakeFilePrefsBackend(folder)->Get("Level"), 3);

  // prefs.json itself a link (a player's synced folder): the link stays, its file changes.
  const fs::path real = root / "synced-prefs.json";
  // Moves the real file out of the folder and leaves a link in its place.
  fs::rename(folder / "prefs.json", real);
  fs::create_symlink(real, folder / "prefs.json");
  // Renaming a temp file onto prefs.json would replace the link itself, so the save has to work on
  // the file the link leads to.
  MakeFilePrefsBackend(folder)->Set("Level", 4);
  EXPECT_TRUE(fs::is_symlink(folder / "prefs.json"));
  EXPECT_EQ(nlohmann::json::parse(ReadText(real)).at("Level"), 4);
}

TEST_F(PrefsFileTest, ADirectoryUnderATempNameDoesNotBlockSaves) {
  fs::create_directory(folder / "prefs.json.tmp");
  auto prefs = MakeFilePrefsBackend(folder);
  prefs->Set("Level", 3);
  // A second save, in case the first one got through but left something behind that blocks the
  // next.
  prefs->Set("Level", 4);
  EXPECT_EQ(MakeFilePrefsBackend(folder)->Get("Level"), 4);
  EXPECT_TRUE(fs::is_directory(folder / "prefs.json.tmp")) << "not ours to remove";
}

struct SaveFault {
  const char* call;
  int error;
};

void PrintTo(const SaveFault& f, std::ostream* os) { *os << f.call << " fails with " << f.error; }

class PrefsSaveFault : public PrefsFileTest, public ::testing::WithParamInterface<SaveFault> {};

TEST_P(PrefsSaveFault, LeavesTheOldFileAndTellsThePlayer) {
  Write(folder / "prefs.json", kProgress);
  // Captured by reference, so the same backend can go from failing to working halfway through the
  // test.
  bool failing = true;
  PrefsFileOps ops;
  // Fails each call of the chosen kind with the given errno for as long as the switch is on.
  ops.save.fault = [&](std::string_view call) { return failing && call == GetParam().call ? GetParam().error : 0; };
  auto prefs = MakeFilePrefsBackendWithOps(folder, ops);
  Win(*prefs);
  EXPECT_EQ(ReadText(folder / "prefs.json"), kProgress);
  EXPECT_EQ(prefs->SaveProblem(), std::string("the last save failed: ") + std::strerror(GetParam().error));
  // One line for each of the two Set calls in Win(): each tried to save and failed.
  EXPECT_EQ(LogLinesWith("the previous file is unchanged"), 2);
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"prefs.json"})) << "no temp file left behind";

  failing = false;  // the disk has room again: the next save writes all of the progress
  prefs->Set("Diamond", 41);
  EXPECT_EQ(prefs->SaveProblem(), "");
  EXPECT_EQ(nlohmann::json::parse(ReadText(folder / "prefs.json")),
            (nlohmann::json{{"Diamond", 41}, {"LastLevelDigit", 64}, {"Level", 13}, {"MaxLevelReached", 13}}));
}

// One case or more for each step of a save, in order from opening the temp file to the rename. Up
// to that point prefs.json is untouched, so each of these failures must leave the old file whole.
INSTANTIATE_TEST_SUITE_P(Files, PrefsSaveFault,
                         ::testing::Values(SaveFault{"open", ENOSPC}, SaveFault{"write", ENOSPC},
                                           SaveFault{"write", EIO}, SaveFault{"fsync", EIO},
                                           SaveFault{"close", EIO}, SaveFault{"rename", EIO}));

TEST_F(PrefsFileTest, AFolderSyncFailureAfterTheRenameIsOnlyAWarning) {
  PrefsFileOps ops;
  // Only the sync of the folder fails. By then the rename has put the new file in place, so the
  // player is told of no problem and only the log mentions it.
  ops.save.fault = [](std::string_view call) { return call == "fsync-folder" ? EIO : 0; };
  auto prefs = MakeFilePrefsBackendWithOps(folder, ops);
  prefs->Set("Level", 5);
  EXPECT_EQ(MakeFilePrefsBackend(folder)->Get("Level"), 5);
  EXPECT_EQ(prefs->SaveProblem(), "");
  EXPECT_EQ(LogLinesWith("was saved, but its folder could not be synced"), 1);
  EXPECT_EQ(LogLinesWith("could not be written"), 0);
}

TEST_F(PrefsFileTest, AStoreTheReaderWouldRefuseIsNotWritten) {
  // A kept value that leaves no room under the cap for one more key.
  const std::string text = R"({"PlayerName": ")" + std::string(kMaxPrefsFileBytes - 40, 'a') + "\"}";
  // The text is 16 bytes before the filler, the cap less 40 of filler and 2 bytes after it, so 22
  // bytes remain. A short "A" fits into that; the later key has 28 letters in its name alone and
  // cannot.
  Write(folder / "prefs.json", text);
  auto prefs = MakeFilePrefsBackend(folder);
  prefs->Set("A", 1);  // still fits
  const std::string fits = ReadText(folder / "prefs.json");
  prefs->Set("MaxLevelReachedWithALongName", 2);
  EXPECT_EQ(ReadText(folder / "prefs.json"), fits);
  EXPECT_EQ(prefs->SaveProblem(), "the last save failed: the save would be too large");
  // A new start still reads the file, which shows that what was saved stayed within the reader's
  // own limit.
  EXPECT_EQ(MakeFilePrefsBackend(folder)->Get("A"), 1);
}

// --- other processes ---------------------------------------------------------------------

// Two processes saving in a loop while a third keeps starting: every read sees a whole
// file, no save fails, and no start mistakes a save in progress for damage.
TEST_F(PrefsFileTest, TwoProcessesSavingAtOnceNeverTearTheFile) {
  // The file exists before the others start, so an empty read in the loop below cannot be excused
  // as a file not yet made.
  MakeFilePrefsBackend(folder)->Set("Level", 1);
  // Fixed before the forks, so that both savers and the reading loop run to the same moment.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  std::vector<pid_t> savers;
  for (int p = 0; p < 2; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child does nothing but save, and leaves through _exit. A normal return would carry it on
    // into the rest of the test and the test runner, as a second copy of the parent.
    if (pid == 0) {
      auto prefs = MakeFilePrefsBackend(folder);
      // One saver writes even numbers and the other odd ones, so the two keep replacing each
      // other's value.
      for (int i = 0; std::chrono::steady_clock::now() < until; ++i) prefs->Set("Level", i * 2 + p);
      ::_exit(prefs->SaveProblem().empty() && LogLinesWith("could not be written") == 0 ? 0 : 1);
    }
    savers.push_back(pid);
  }
  int torn = 0, starts = 0;
  while (std::chrono::steady_clock::now() < until) {
    const std::string text = ReadText(folder / "prefs.json");
    // accept() only checks the syntax. Empty text is no valid JSON, so a file caught while
    // truncated counts as torn.
    if (!nlohmann::json::accept(text)) ++torn;
    // Each tenth round also goes through a full start, which would set the file aside if it took a
    // save in progress for damage. A missing Level counts as torn as well.
    if (++starts % 10 == 0 && !MakeFilePrefsBackend(folder)->Get("Level")) ++torn;
  }
  for (pid_t pid : savers) {
    int status = 0;
    // Both savers are waited for before the folder is listed, since a running one could still have
    // a temp file there.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a saver's save failed";
  }
  EXPECT_EQ(torn, 0) << "reads of a torn or empty file, in " << starts;
  EXPECT_FALSE(fs::exists(folder / "prefs.json.corrupt"));
  for (const std::string& name : Names(folder)) EXPECT_THAT(name, ::testing::Not(HasSubstr(".tmp"))) << name;
}

TEST_F(PrefsFileTest, TheFolderLockShutsOutASecondHolderUntilReleased) {
  auto first = FolderLock::Acquire(folder);
  ASSERT_TRUE(first);
  // The first holder is in the same process, and the lock must still refuse a second one once the
  // 50 ms have passed.
  EXPECT_FALSE(FolderLock::Acquire(folder, std::chrono::milliseconds(50)));
  // Lets go of the lock after 100 ms from another thread, while this one is already waiting for it
  // with a limit of 5 s.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    first.reset();
  });
  EXPECT_TRUE(FolderLock::Acquire(folder, std::chrono::seconds(5))) << "a waiting holder gets it once it is free";
  // The thread uses `first` by reference and must be joined before that goes out of scope;
  // destroying a std::thread that is still joinable would end the program.
  release.join();
}

TEST_F(PrefsFileTest, AReadOnlyStoreReadsButNeverWrites) {
  Write(folder / "prefs.json", kProgress);
  PrefsFileOps ops;
  ops.readOnly = true;
  auto prefs = MakeFilePrefsBackendWithOps(folder, ops);
  EXPECT_EQ(prefs->Get("Level"), 12);
  Win(*prefs);
  // The win counts in memory for the rest of the run, although the file keeps its 12.
  EXPECT_EQ(prefs->Get("Level"), 13);
  EXPECT_EQ(ReadText(folder / "prefs.json"), kProgress);
  EXPECT_EQ(prefs->SaveProblem(), "another copy of the game is running");
}

// Built on the base fixture, so the Start() in PrefsFileTest's set-up is not called and the
// engines are the test's own.
TEST_F(FilesFixture, AnEngineOnADataFolderHoldsItsLockAndASecondStartsReadOnly) {
  const fs::path data = root / "data";
  {
    EngineConfig config;
    config.assetsFolder = root;
    config.dataFolder = data;
    config.echoLogToStderr = false;
    // The lock stays taken for the whole block, so the wait is bound to run out; a short one keeps
    // the test quick.
    config.dataLockWait = std::chrono::milliseconds(50);
    fs::create_directories(data);
    auto held = FolderLock::Acquire(data);  // another copy of the game
    ASSERT_TRUE(held);
    // Declared after `held` and so destroyed before it: the folder is locked for this engine's
    // whole life. The closing brace then ends both, before the next engine is made.
    Engine second(config);
    // Prefs has no handle to an engine here; the call goes to the store of the engine that is
    // running.
    Prefs::SetInt("Level", 5);
    EXPECT_FALSE(fs::exists(data / "prefs.json"));
    EXPECT_EQ(Prefs::SaveProblem(), "another copy of the game is running");
  }
  EngineConfig config;
  config.assetsFolder = root;
  config.dataFolder = data;
  config.echoLogToStderr = false;
  // The folder is free again, so this engine gets the lock and may write.
  Engine first(config);
  EXPECT_FALSE(FolderLock::Acquire(data)) << "the engine holds the folder while it runs";
  Prefs::SetInt("Level", 6);
  EXPECT_EQ(Prefs::SaveProblem(), "");
  EXPECT_EQ(nlohmann::json::parse(ReadText(data / "prefs.json")).at("Level"), 6);
}

// The browser build copies its data folder to lasting storage when told a save is done:
// every replaced file must be told, once, and a save that did not happen must not be.
TEST_F(PrefsFileTest, EverySaveThatReplacedTheFileTellsTheSavedListenerOnce) {
  std::vector<fs::path> told;
  AtomicFile::SetSavedListener([&](const fs::path& file) { told.push_back(file); });
  struct Unset {
    ~Unset() { AtomicFile::SetSavedListener({}); }
  } unset;
  std::string failing;
  PrefsFileOps ops;
  ops.save.fault = [&](std::string_view call) { return call == failing ? EIO : 0; };
  auto prefs = MakeFilePrefsBackendWithOps(folder, ops);
  prefs->Set("Level", 2);
  EXPECT_EQ(told, (std::vector<fs::path>{folder / "prefs.json"}));
  failing = "rename";
  prefs->Set("Level", 3);
  EXPECT_EQ(told.size(), 1u) << "a failed save replaced nothing";
  failing = "fsync-folder";
  prefs->Set("Level", 4);
  EXPECT_EQ(told, (std::vector<fs::path>{folder / "prefs.json", folder / "prefs.json"}));
}

namespace {

/// Changes two keys in Update and looks at the disk in LateUpdate of the same frame.
class ProgressWriter : public Component {
 public:
  static inline int renames = 0;
  static inline int renamesSeenInFrame = -1;
  static inline bool throwAfterSetting = false;
  void Update() override {
    Prefs::SetInt("Level", 7);
    Prefs::SetInt("Diamond", 3);
    if (throwAfterSetting) throw std::runtime_error("a callback fails after the change");
  }
  void LateUpdate() override { renamesSeenInFrame = renames; }
};

}  // namespace

// A kill at any moment after a frame returns must find what the frame changed on disk;
// the frame's changes cost one atomic write, not one per key. Also when the frame ends by
// a failing callback.
TEST_F(FilesFixture, AFramesPreferenceChangesAreWrittenOnceBeforeItReturns) {
  for (bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "the frame fails" : "the frame ends normally");
    const fs::path data = root / (failing ? "data-failing" : "data");
    EngineConfig config;
    config.assetsFolder = root;
    config.dataFolder = data;
    config.echoLogToStderr = false;
    config.strict = failing;
    Engine engine(config);
    PrefsFileOps ops;
    ops.save.step = [](std::string_view step) {
      if (step == "renamed") ++ProgressWriter::renames;
    };
    engine.SetPrefsBackend(MakeFilePrefsBackendWithOps(data, ops));
    ProgressWriter::renames = 0;
    ProgressWriter::renamesSeenInFrame = -1;
    ProgressWriter::throwAfterSetting = failing;
    GameObject::Create("Writer").AddComponent<ProgressWriter>();
    if (failing)
      EXPECT_THROW(engine.Frame(1.0f / 60.0f), std::runtime_error);
    else
      engine.Frame(1.0f / 60.0f);
    if (!failing) {
      EXPECT_EQ(ProgressWriter::renamesSeenInFrame, 0) << "nothing is written in the middle of the frame";
    }
    EXPECT_EQ(ProgressWriter::renames, 1);
    const nlohmann::json saved = nlohmann::json::parse(ReadText(data / "prefs.json"));
    EXPECT_EQ(saved.at("Level"), 7);
    EXPECT_EQ(saved.at("Diamond"), 3);
    ProgressWriter::throwAfterSetting = false;
    Prefs::SetInt("Level", 8);  // outside a frame: written at once
    EXPECT_EQ(ProgressWriter::renames, 2);
    EXPECT_EQ(nlohmann::json::parse(ReadText(data / "prefs.json")).at("Level"), 8);
  }
}

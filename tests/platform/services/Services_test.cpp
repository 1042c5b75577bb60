// The preference file (atomic writes, corrupt files set aside), the analytics log, the
// shared random generator and the project settings.
#include "../files/FilesFixture.h"

#include "platform/services/Backends.h"
#include "platform/services/PrefsFile.h"
#include "platform/services/Services.h"
#include "platform/core/Time.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <sstream>

using ::testing::HasSubstr;

namespace {

// Reads in binary mode so the bytes come back exactly as stored, which the comparisons with
// corrupt files need. A file that cannot be opened gives an empty string, not an error.
std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Matches a fragment anywhere in a captured line, so a test fixes only the part that matters, such
// as a file name, and not the whole wording. ClearCapture or a new engine removes the lines it
// searches.
bool AnyLogLine(const std::string& fragment) {
  for (const std::string& line : Debug::Captured())
    if (line.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace

// --- preferences ---------------------------------------------------------------------

TEST_F(FilesFixture, PrefsSurviveANewStore) {
  const auto folder = root / "data";
  {
    auto prefs = MakeFilePrefsBackend(folder);
    prefs->Set("Level", 7);
    prefs->Set("Diamond", -3);
    prefs->Set("Gone", 1);
    // Deleting after a Set checks that the removal reaches the disk too, not just the memory of
    // this store.
    prefs->Delete("Gone");
  }
  // The first store is destroyed at the end of the block above, so these values can only come from
  // the file.
  auto again = MakeFilePrefsBackend(folder);
  EXPECT_EQ(again->Get("Level"), 7);
  EXPECT_EQ(again->Get("Diamond"), -3);
  EXPECT_EQ(again->Get("Gone"), std::nullopt);
  // Comparing parsed JSON leaves key order and spacing free, yet still proves that "Gone" is
  // absent from the file and not kept as null.
  EXPECT_EQ(nlohmann::json::parse(ReadText(folder / "prefs.json")), (nlohmann::json{{"Level", 7}, {"Diamond", -3}}));
}

TEST_F(FilesFixture, PrefsKeepTheOldFileWhenTheProcessDiesBeforeTheRename) {
  Start();
  const auto folder = root / "data";
  MakeFilePrefsBackend(folder)->Set("Level", 4);

  // A write whose rename never happens, as if the process died between the two steps.
  PrefsFileOps dying;
  // The hook runs inside the save. Throwing at "temp-synced" stops it after the temp file is
  // written but before the rename, so prefs.json still holds the earlier save.
  dying.save.step = [](std::string_view step) {
    if (step == "temp-synced") throw std::runtime_error("power cut");
  };
  auto store = MakeFilePrefsBackendWithOps(folder, dying);
  // The exception has to come out of Set: a save that failed is not swallowed.
  EXPECT_THROW(store->Set("Level", 5), std::runtime_error);
  EXPECT_EQ(nlohmann::json::parse(ReadText(folder / "prefs.json")).at("Level"), 4);

  // A temp file another process left behind does not disturb the next start, nor the
  // next write, and is left alone while it is young enough to be a save in progress.
  const auto leftover = folder / "prefs.json.tmp.999999.0";
  // The text is cut off before its closing brace, so a store that picked up this file by mistake
  // could not read Level from it.
  Write(leftover, "{\"Level\": 5");
  auto next = MakeFilePrefsBackend(folder);
  EXPECT_EQ(next->Get("Level"), 4);
  next->Set("Level", 6);
  // A third store reads the file afresh, showing that the save of 6 went to prefs.json although
  // the leftover lay beside it.
  EXPECT_EQ(MakeFilePrefsBackend(folder)->Get("Level"), 6);
  EXPECT_TRUE(std::filesystem::exists(leftover));
}

TEST_F(FilesFixture, PrefsWriteThroughATempFileRenamedIntoPlace) {
  const auto folder = root / "data";
  std::vector<std::string> temps;
  PrefsFileOps watching;
  // The lambda captures by reference; folder and temps are locals declared before the store, so
  // they outlive each call of the hook.
  watching.save.step = [&](std::string_view step) {
    if (step != "temp-synced") return;
    // The temp file is complete before it replaces the store.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      // rfind with position 0 can match only at the start of the name, so this is a prefix test
      // that skips prefs.json itself.
      if (name.rfind("prefs.json.tmp.", 0) != 0) continue;
      temps.push_back(name);
      EXPECT_EQ(nlohmann::json::parse(ReadText(entry.path())).at("Level"), 9);
    }
  };
  MakeFilePrefsBackendWithOps(folder, watching)->Set("Level", 9);
  // One Set makes one save and so one temp file. ASSERT rather than EXPECT, because temps[0] is
  // read below.
  ASSERT_EQ(temps.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(ReadText(folder / "prefs.json")).at("Level"), 9);
  EXPECT_FALSE(std::filesystem::exists(folder / temps[0])) << "the temp file became prefs.json";
}

// WithParamInterface adds GetParam to the existing fixture without bringing in a second Test base
// class.
class CorruptPrefs : public FilesFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(CorruptPrefs, AreKeptAsideLoggedAndReplacedByDefaults) {
  Start();
  const auto folder = root / "data";
  // No store has run on this folder yet, so it is created here to let the broken file be in place
  // before the first load.
  std::filesystem::create_directories(folder);
  Write(folder / "prefs.json", GetParam());
  auto prefs = MakeFilePrefsBackend(folder);
  EXPECT_EQ(prefs->Get("Level"), std::nullopt);
  EXPECT_EQ(ReadText(folder / "prefs.json.corrupt"), GetParam());
  // The log line is looked for by the name of the set-aside file, since that is what somebody
  // needs to recover the data.
  EXPECT_TRUE(AnyLogLine("prefs.json.corrupt")) << "a log line says where the file went";
  prefs->Set("Level", 2);
  EXPECT_EQ(MakeFilePrefsBackend(folder)->Get("Level"), 2);
  EXPECT_EQ(ReadText(folder / "prefs.json.corrupt"), GetParam());  // not overwritten by the fresh store
}

// Being valid JSON is not enough: "[1, 2]" parses but is no object with keys. 1e999 has correct
// syntax but exceeds the range of a double, so it counts as corrupt as well.
INSTANTIATE_TEST_SUITE_P(Files, CorruptPrefs,
                         ::testing::Values("{\"Level\": 3", "not json at all", "[1, 2]", "{\"Level\": 1e999}", ""));

TEST_F(FilesFixture, ASecondCorruptFileDoesNotOverwriteTheFirstOneSetAside) {
  Start();
  const auto folder = root / "data";
  std::filesystem::create_directories(folder);
  Write(folder / "prefs.json", "first broken");
  // Creating the store is enough to set the file aside; no Get or Set is needed. The temporary
  // store is gone again before the second broken file is written.
  MakeFilePrefsBackend(folder);
  Write(folder / "prefs.json", "second broken");
  MakeFilePrefsBackend(folder);
  EXPECT_EQ(ReadText(folder / "prefs.json.corrupt"), "first broken");
  // The first file keeps the plain .corrupt name, and numbering starts at 2 for the next one.
  EXPECT_EQ(ReadText(folder / "prefs.json.corrupt.2"), "second broken");
}

TEST_F(FilesFixture, PrefsFacadeReachesTheEnginesStore) {
  Start();
  // GetInt returns the caller's default for a missing key without storing it, which the HasKey
  // check after it confirms.
  EXPECT_EQ(Prefs::GetInt("Level", 1), 1);
  EXPECT_FALSE(Prefs::HasKey("Level"));
  Prefs::SetInt("Level", 3);
  EXPECT_EQ(Prefs::GetInt("Level", 1), 3);
  Prefs::DeleteKey("Level");
  EXPECT_FALSE(Prefs::HasKey("Level"));
}

// --- analytics -------------------------------------------------------------------------

TEST_F(FilesFixture, AnalyticsAppendsOneJsonLinePerEvent) {
  Start();
  const auto folder = root / "data";
  auto analytics = MakeFileAnalyticsBackend(folder);
  analytics->LevelStarted(1);
  analytics->DesignEvent("LevelFailed", 1.0f);
  analytics->DesignEvent("Odd \"name\"", 0.25f);
  // The backend is still alive here, so the events must have reached the file without waiting for
  // its destructor.
  std::istringstream lines(ReadText(folder / "analytics.jsonl"));
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  ASSERT_EQ(all.size(), 3u);
  // Compared as raw text, so field order and spacing are part of the format. The frame is 0
  // because no frame has run since Start.
  EXPECT_EQ(all[0], R"({"frame":0,"type":"level_start","level":1})");
  EXPECT_EQ(all[1], R"({"frame":0,"type":"design","name":"LevelFailed","value":1})");
  // Parsed instead of compared as text: the quotes inside the name must be escaped in the file and
  // come back unchanged. 0.25 is exact in binary, so plain equality works.
  const auto third = nlohmann::json::parse(all[2]);
  EXPECT_EQ(third.at("name"), "Odd \"name\"");
  EXPECT_EQ(third.at("value"), 0.25);
}

TEST_F(FilesFixture, AnalyticsEventsCarryTheFrameNumber) {
  Start();
  auto memory = std::make_unique<MemoryAnalyticsBackend>();
  // Moving the unique_ptr does not move the object it points to, so this reference still reaches
  // the backend after the engine has taken it.
  MemoryAnalyticsBackend& events = *memory;
  engine->SetAnalyticsBackend(std::move(memory));
  engine->RunFrames(3);
  Analytics::DesignEvent("LevelCompleted", 2);
  ASSERT_EQ(events.events.size(), 1u);
  EXPECT_EQ(events.events[0].name, "LevelCompleted");
  EXPECT_EQ(events.events[0].frame, Time::FrameCount());
  // Without this check, an event and a clock both stuck at 0 would pass the comparison above.
  EXPECT_GT(events.events[0].frame, 0);
}

// --- random ------------------------------------------------------------------------------

struct IntRange {
  int min, max;
};

class RandomIntRanges : public FilesFixture, public ::testing::WithParamInterface<IntRange> {};

TEST_P(RandomIntRanges, StayInsideAndExcludeTheTop) {
  Start();
  const auto [min, max] = GetParam();
  // Each starts at the opposite extreme, so the first draw replaces both.
  int lowest = INT_MAX, highest = INT_MIN;
  for (int i = 0; i < 4000; ++i) {
    const int v = Random::Range(min, max);
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  // An empty or reversed range gives min on each draw: {5, 5} gives 5 and {7, 2} gives 7.
  if (max <= min) {
    EXPECT_EQ(lowest, min);
    EXPECT_EQ(highest, min);
    return;
  }
  EXPECT_GE(lowest, min);
  EXPECT_LT(highest, max);
  // Widened before subtracting, because INT_MAX - INT_MIN overflows an int. With at most 8
  // possible values, 4000 draws practically cannot miss one: {-3, 3} must reach both -3 and 2.
  if (static_cast<long long>(max) - min <= 8) {  // small ranges: every value turns up
    EXPECT_EQ(lowest, min);
    EXPECT_EQ(highest, max - 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Bounds, RandomIntRanges,
                         ::testing::Values(IntRange{0, 1}, IntRange{0, 2}, IntRange{-3, 3}, IntRange{5, 5},
                                           IntRange{7, 2}, IntRange{INT_MIN, INT_MAX}, IntRange{INT_MAX - 2, INT_MAX}));

TEST_F(FilesFixture, RandomFloatRangesIncludeBothEnds) {
  Start();
  for (int i = 0; i < 4000; ++i) {
    // Float arguments choose the overload that includes its top, unlike the int one.
    const float v = Random::Range(-2.0f, 3.0f);
    ASSERT_GE(v, -2.0f);
    ASSERT_LE(v, 3.0f);
    const float u = Random::Value();
    ASSERT_GE(u, 0.0f);
    ASSERT_LE(u, 1.0f);
    // Neither 0.1 nor 0.3 is exact in a float, so rounding in the scaling could step just past an
    // end; the result must still stay within both.
    const float narrow = Random::Range(0.1f, 0.3f);
    ASSERT_GE(narrow, 0.1f);
    ASSERT_LE(narrow, 0.3f);
    // Reversed ends cover the same interval here, whereas a reversed int range collapses to its
    // first argument.
    const float swapped = Random::Range(3.0f, -2.0f);
    ASSERT_GE(swapped, -2.0f);
    ASSERT_LE(swapped, 3.0f);
  }
  EXPECT_EQ(Random::Range(4.0f, 4.0f), 4.0f);
}

TEST_F(FilesFixture, RandomIsTheSameForTheSameSeedOnEveryMachine) {
  Start();
  auto draw = [](std::uint64_t seed) {
    // Reseeding must reset the whole generator, or the second draw(42) would carry on from the
    // first and differ.
    Random::InitState(seed);
    std::vector<int> out;
    for (int i = 0; i < 6; ++i) out.push_back(Random::Range(0, 1000));
    return out;
  };
  const auto a = draw(42);
  EXPECT_EQ(draw(42), a);
  EXPECT_NE(draw(43), a);
  // xoshiro256** seeded through splitmix64, checked against an independent implementation;
  // a change of generator or of the range mapping would break every stored input record.
  EXPECT_EQ(a, (std::vector<int>{742, 102, 9, 193, 476, 584}));
}

TEST_F(FilesFixture, RandomIntsAreEvenlySpread) {
  Start();
  Random::InitState(7);
  int counts[3] = {0, 0, 0};
  // The draw is used directly as an index, relying on the excluded top: Range(0, 3) gives 0, 1 or
  // 2.
  for (int i = 0; i < 30000; ++i) ++counts[Random::Range(0, 3)];
  // The standard deviation of each count is about 82, so 400 allows almost five of them. The fixed
  // seed makes the outcome repeatable.
  for (int c : counts) EXPECT_NEAR(c, 10000, 400);
}

TEST_F(FilesFixture, RandomRotationsAreUnitAndSpreadOverAllDirections) {
  Start();
  Random::InitState(9);
  Vector3 sum{0, 0, 0};
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    const Quaternion q = Random::RotationUniform();
    ASSERT_NEAR(glm::length(q), 1.0f, 1e-4f);
    sum += q * Vector3{0, 0, 1};
  }
  // Rotated forwards average out to nearly zero only if no direction is favoured.
  EXPECT_LT(glm::length(sum / static_cast<float>(n)), 0.03f);
}

// --- project settings ----------------------------------------------------------------------

TEST_F(FilesFixture, ProjectSettingsReadLayersTagsAndStep) {
  const auto settings = ProjectSettings::Load(root / "project.json");
  EXPECT_EQ(settings.LayerIndex("SnakeFood"), 3);
  // A layer's index is its place in the list, and -1 means the name is unknown.
  EXPECT_EQ(settings.LayerIndex("Lava"), -1);
  EXPECT_EQ(settings.tags.at(2), "Player");
  EXPECT_FLOAT_EQ(settings.fixedDeltaTime, 0.02f);
  // A missing file is no error: the settings fall back to the single layer "Default".
  EXPECT_EQ(ProjectSettings::Load(root / "absent.json").layers, std::vector<std::string>{"Default"});
}

TEST_F(FilesFixture, UnknownProjectSettingsAreReportedNotFatal) {
  Start();
  // "layer" is an unknown key beside the valid "layers". It must be reported while the rest of the
  // file still applies.
  Write(root / "newer.json", R"({"layers": ["Default", "Water"], "layer": []})");
  EXPECT_EQ(ProjectSettings::Load(root / "newer.json").LayerIndex("Water"), 1);
  EXPECT_TRUE(AnyLogLine("unknown setting \"layer\""));
}

TEST_F(FilesFixture, BrokenProjectSettingsNameTheFileAndTheKey) {
  const auto file = root / "broken.json";
  // 1e-40 is greater than zero but below the smallest normal float, and is refused by key just as
  // 0 is. 1e999 already fails in the parser, so that message speaks of invalid JSON and not of the
  // key.
  for (const auto& [text, fragment] : std::vector<std::pair<std::string, std::string>>{
           {"{\"layers\": [1]}", "\"layers\""},
           {"{\"fixedDeltaTime\": 0}", "\"fixedDeltaTime\""},
           {"{\"fixedDeltaTime\": 1e-40}", "\"fixedDeltaTime\""},
           {"{\"fixedDeltaTime\": 1e999}", "not valid JSON"},
           {"{", "not valid JSON"}}) {
    Write(file, text);
    try {
      ProjectSettings::Load(file);
      // Reached only if Load accepted the text; without it, a missing exception would pass
      // unnoticed.
      ADD_FAILURE() << text;
    } catch (const DataError& e) {
      EXPECT_THAT(e.what(), HasSubstr("broken.json")) << text;
      EXPECT_THAT(e.what(), HasSubstr(fragment)) << text;
    }
  }
}

// --- log -------------------------------------------------------------------------------------

TEST_F(FilesFixture, LogLinesAreCapturedPerEngine) {
  Start();
  Debug::Log("WinCalled");
  Debug::Log("second");
  EXPECT_EQ(Debug::Captured(), (std::vector<std::string>{"WinCalled", "second"}));
  Debug::ClearCapture();
  EXPECT_TRUE(Debug::Captured().empty());
  Debug::Log("left over");
  // The old engine is destroyed before the next one starts, with a line still in its capture, so
  // that anything carried over would show.
  engine.reset();
  Start();
  EXPECT_TRUE(Debug::Captured().empty()) << "a new engine starts with an empty capture";
}

TEST_F(FilesFixture, ALineLoggedOnceIsSaidOncePerEngine) {
  Start();
  for (const char* line : {"digit: 16384", "digit: 16384", "digit: 32768", "digit: 16384"}) Debug::LogOnce(line);
  Debug::Log("digit: 16384");  // a plain line is always said
  // The second and fourth LogOnce calls are dropped although another line came between them:
  // repeats are checked against the whole run, not just the previous line. The final 16384 comes
  // from the plain Log.
  EXPECT_EQ(Debug::Captured(), (std::vector<std::string>{"digit: 16384", "digit: 32768", "digit: 16384"}));
  Debug::ClearCapture();
  Debug::LogOnce("digit: 32768");
  EXPECT_TRUE(Debug::Captured().empty()) << "clearing the capture does not make the run forget what it said";
  engine.reset();
  Start();
  Debug::LogOnce("digit: 32768");
  EXPECT_EQ(Debug::Captured(), (std::vector<std::string>{"digit: 32768"})) << "a new engine says it again";
}

// Long lines fill the capture by bytes long before its line count: it keeps the most
// recent ones within Debug::kCaptureBytes, dropping the older half whenever it is full.
TEST_F(FilesFixture, TheLogCaptureIsBoundedInBytes) {
  Start();
  auto line = [](int i) {
    std::string text = std::to_string(i);
    // Pads each line to exactly 1000 characters with its number in front, so sizes are uniform and
    // each line can be identified.
    return text + std::string(1000 - text.size(), '.');
  };
  for (int i = 0; i < 3000; ++i) Debug::Log(line(i));
  const auto& kept = Debug::Captured();
  std::size_t bytes = 0;
  for (const std::string& l : kept) bytes += sizeof(std::string) + l.size();
  EXPECT_EQ(bytes, 994848u);
  EXPECT_LE(bytes, Debug::kCaptureBytes);
  ASSERT_EQ(kept.size(), 964u);
  EXPECT_EQ(kept.front(), line(2036));
  EXPECT_EQ(kept.back(), line(2999));
}

TEST_F(FilesFixture, DebugLinesLastOneFrame) {
  Start();
  engine->RunFrames(1);
  // Drawn between frames, so the lines stay readable until the next frame clears them.
  Debug::DrawLine({0, 0, 0}, {1, 0, 0});
  Debug::DrawLine({0, 0, 0}, {0, 1, 0}, Color(0, 1, 0));
  ASSERT_EQ(Debug::DebugLines().size(), 2u);
  EXPECT_EQ(Debug::DebugLines()[1].color, Color(0, 1, 0));
  engine->RunFrames(1);
  EXPECT_TRUE(Debug::DebugLines().empty());
}

// Each run is its own engine over memory-only services, so runs neither share state nor
// touch the player's data folder. The level choice of the main scene is pinned to the
// scene under test before anything wakes; the rest of the game runs as shipped.
#include "app/VerifyLevels.h"

#include "app/FrameLoop.h"
#include "bot/Autopilot.h"
#include "finish/ShootSystemOnFinish.h"
#include "flow/LevelSystem.h"
#include "movement/HeadSnakeMovement.h"
#include "platform/motion/Spline.h"
#include "snake/Snake.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/engine/Engine.h"
#include "platform/services/Backends.h"
#include "platform/services/Services.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

namespace fs = std::filesystem;

namespace {

// Serves as the step each headless frame takes and as the factor between frame numbers and
// seconds, so the times reported are game time, not time on the clock: frame 1830 is 30.5 s.
constexpr float kFrameTime = 1.0f / 60.0f;

/// Sees the level's end and its cause in the analytics stream.
class WatchingAnalytics final : public AnalyticsBackend {
 public:
  bool IsInitialized() const override { return true; }
  // The flags are set and not cleared, so they hold for the whole run. The two death events record
  // a cause without ending the run; LevelCompleted or LevelFailed does that.
  void DesignEvent(std::string_view name, float) override {
    if (name == "LevelCompleted") won = true;
    if (name == "LevelFailed") failed = true;
    if (name == "DeathByBiggerWallet") byWallet = true;
    if (name == "DeathByThief") byRobber = true;
  }
  void LevelStarted(int) override {}
  bool won = false, failed = false, byWallet = false, byRobber = false;
};

/// The finish stores the head's digit as the carried digit: the first such write before
/// any death is the arrival.
class WatchingPrefs final : public PrefsBackend {
 public:
  // Keeps references to the event flags and to the caller's frame counter, so both must be alive
  // whenever Set is called.
  WatchingPrefs(std::unique_ptr<PrefsBackend> inner, const WatchingAnalytics& events, const long long& frame)
      : _inner(std::move(inner)), _events(events), _frame(frame) {}
  std::optional<int> Get(std::string_view key) const override { return _inner->Get(key); }
  // Notes the arrival on its way through, then forwards the write in every case, so the game reads
  // back what it stored. After a death the same key no longer counts as an arrival.
  void Set(std::string_view key, int value) override {
    if (key == "LastLevelDigit" && armed && !arrivalFrame && !_events.byWallet && !_events.byRobber) {
      arrivalFrame = _frame;
      arrivalDigit = value;
    }
    _inner->Set(key, value);
  }
  void Delete(std::string_view key) override { _inner->Delete(key); }
  void HoldWrites(bool hold) override { _inner->HoldWrites(hold); }
  void WritePending() override { _inner->WritePending(); }
  bool armed = false;
  std::optional<long long> arrivalFrame;
  // Meaningful once arrivalFrame is set; until then the 0 is a placeholder.
  int arrivalDigit = 0;

 private:
  std::unique_ptr<PrefsBackend> _inner;
  const WatchingAnalytics& _events;
  const long long& _frame;
};

/// N for "Level<N>" (N from 1, no leading zero, at most six digits), else 0.
int LevelNumberIn(const std::string& name) {
  const std::string prefix = "Level";
  // "Level" has five characters, so names of 6 to 11 pass. At least one character therefore
  // follows the prefix, which digits[0] below relies on, and six digits at most keep std::stoi
  // within int.
  if (name.size() <= prefix.size() || name.size() > prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
    return 0;
  const std::string digits = name.substr(prefix.size());
  // Refusing a leading zero keeps 0 free to mean "not a level": "Level0" and "Level07" both give
  // 0, "Level7" gives 7.
  if (digits[0] == '0' || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  return std::stoi(digits);
}

}  // namespace

// Sorts a copy, so finishSeconds stays in run order beside the other per-run lists. An even count
// averages the middle two: 20, 30, 41 and 50 give 35.5. Without an arrival the result is -1, which
// no real time can be.
float LevelVerdict::MedianSeconds() const {
  if (finishSeconds.empty()) return -1;
  std::vector<float> v = finishSeconds;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The same median for any list, taken by value so that sorting leaves the caller's list alone.
// Empty gives 0 here, not -1, so a caller that must tell the two apart checks first.
float LevelVerdict::Median(std::vector<float> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// For 2, 4, 8 and 16 the index is (4 - 1) / 2 = 1, which gives 4, a digit that a run really had;
// averaging would give 6.
int LevelVerdict::MedianDigit() const {
  if (finishDigits.empty()) return 0;
  std::vector<int> v = finishDigits;
  std::sort(v.begin(), v.end());
  return v[(v.size() - 1) / 2];  // the lower middle: digits are powers of two, not averaged
}

std::vector<std::string> LevelScenes(const std::string& assetsFolder) {
  fs::path folder = assetsFolder;
  if (folder.empty()) {
    EngineConfig config;
    config.inMemoryServices = true;
    config.echoLogToStderr = false;
    // The engine has to exist while Application::AssetsFolder() is asked; the answer is kept in
    // `folder` before the probe goes out of scope.
    Engine probe(config);  // the one place that knows the default assets folder
    folder = Application::AssetsFolder();
  }
  std::vector<std::pair<int, std::string>> found;
  std::error_code ec;
  // With the error code passed in, a folder that cannot be opened gives an empty list instead of
  // an exception.
  for (const auto& entry : fs::directory_iterator(folder / "scenes", ec)) {
    const std::string stem = entry.path().stem().string();
    if (entry.path().extension() == ".json" && LevelNumberIn(stem)) found.emplace_back(LevelNumberIn(stem), stem);
  }
  // The pairs sort by number first, so Level10 comes after Level2, which sorting by name would
  // reverse.
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (auto& [n, name] : found) names.push_back(name);
  return names;
}

// A scene whose name carries no number is played as level 2, so a scene of any name can still be
// tested.
int LevelNumberOf(const std::string& scene) {
  const int n = LevelNumberIn(scene);
  return n ? n : 2;
}

// Plays one seed to its end and adds the outcome to `into`, which the caller passes again for each
// seed of a level. The timing lists grow only when the run reaches the finish, so they can be
// shorter than `runs`.
void PlayLevelOnce(const VerifyOptions& options, const std::string& scene, std::uint64_t seed, LevelVerdict& into) {
  EngineConfig config;
  config.headless = true;
  config.inMemoryServices = true;
  config.echoLogToStderr = false;
  config.seed = seed;
  config.seedGiven = true;
  config.assetsFolder = options.assetsFolder;
  // Declared before the engine because the prefs backend inside it refers to this counter; locals
  // are destroyed in reverse order, so the counter outlives it.
  long long frame = 0;
  std::optional<Engine> engine;
  engine.emplace(config);
  auto analytics = std::make_unique<WatchingAnalytics>();
  // Taken before the pointer is moved away: the engine owns the backend from then on, and this
  // reference is how the run still reads the flags.
  WatchingAnalytics& events = *analytics;
  engine->SetAnalyticsBackend(std::move(analytics));
  auto prefs = std::make_unique<WatchingPrefs>(MakeMemoryPrefsBackend(), events, frame);
  WatchingPrefs& store = *prefs;
  engine->SetPrefsBackend(std::move(prefs));

  // A player at this level with no diamonds, and the start digit 2 or the digit a win of
  // the level before would have carried in (which also sets the deadly wallets' digits).
  const int level = LevelNumberOf(scene);
  Prefs::SetInt("Level", level);
  Prefs::SetInt("MaxLevelReached", level);
  Prefs::SetInt("LastLevelDigit", options.carriedDigit);
  // Armed after the starting values are stored; otherwise the LastLevelDigit write just above
  // would be taken for an arrival at frame 0.
  store.armed = true;

  // The level is not loaded directly: the main scene is, and its LevelSystem is told which level
  // to play as soon as the objects are made.
  engine->LoadSceneNow("Main", LoadSceneMode::Single, [&](const std::vector<GameObject*>& made) {
    for (GameObject* o : made)
      if (auto* selection = o->GetComponent<LevelSystem>()) selection->PlayOnly(scene);
  });
  // One seed fixes both sides of the run; the offset gives the autopilot a different seed from the
  // engine's.
  Autopilot bot(seed + 1);
  bot.SetShotTapInterval(options.shotTapFrames);
  FrameLoop loop;
  // The cast drops any fraction of a frame, so a limit of 120 s is about 7200 frames.
  loop.frames = static_cast<long long>(options.timeLimitSeconds / kFrameTime);
  loop.input = [&](long long f, const FrameInput& device) {
    // The filter runs before the engine's frame, so a prefs write during that frame and the `done`
    // check after it both see this number.
    frame = f;
    return bot.Next(f, device);
  };
  // The stages of the run, by what the level shows: the head starts running at the first
  // touch, the road's follower takes a spline at the road's entry.
  std::optional<long long> touchFrame, roadFrame, endFrame;
  // Besides deciding when to stop, this is where the run is observed: the frame loop asks it once
  // before the first frame and again after later ones. Each stage keeps the first frame at which
  // it was seen.
  loop.done = [&] {
    if (!touchFrame)
      if (const HeadSnakeMovement* movement = FindObjectOfType<HeadSnakeMovement>(); movement && movement->IsRunning())
        touchFrame = frame;
    if (!roadFrame)
      if (const Snake* snake = FindObjectOfType<Snake>())
        if (const auto* follower = snake->GetComponent<SplineFollower>(); follower && follower->spline) roadFrame = frame;
    if (!endFrame && (events.won || events.failed)) endFrame = frame;
    // The main scene asks for the level at once; a broken file is only logged there.
    if (frame == 5 && !SceneManager::IsLoaded(scene))
      throw DataError("the level \"" + scene + "\" did not load (run --check-scenes for its error)");
    // A run that reaches the frame limit stops with neither flag set, which is what counts it as a
    // timeout below.
    return events.won || events.failed;
  };
  HeadlessPlatform headless(kFrameTime);
  RunFrames(*engine, headless, loop);

  ++into.runs;
  if (events.won) ++into.wins;
  // Causes are counted apart from the result, so a run in which both death events came adds to
  // both counters.
  if (events.byWallet) ++into.deathsByWallet;
  if (events.byRobber) ++into.deathsByRobber;
  if (!events.won && !events.failed) ++into.timeouts;
  if (store.arrivalFrame) {
    // Counted from frame 0, so the wait before the first touch is included, unlike in
    // stageSeconds. With a touch at frame 30, the road at 1230, the arrival at 1830 and the end at
    // 2130, this is 30.5 s and the three stages below are 20, 10 and 5 s.
    into.finishSeconds.push_back(static_cast<float>(*store.arrivalFrame) * kFrameTime);
    into.finishDigits.push_back(store.arrivalDigit);
    const long long touch = touchFrame.value_or(0);
    // If no road was seen, it is taken to begin at the arrival: the road time becomes 0 and the
    // whole way counts as stage.
    const long long road = roadFrame.value_or(*store.arrivalFrame);
    into.stageSeconds.push_back(static_cast<float>(road - touch) * kFrameTime);
    into.roadSeconds.push_back(static_cast<float>(*store.arrivalFrame - road) * kFrameTime);
    // The loop tests the frame limit before `done`, so after the very last frame `done` is not
    // asked and endFrame can be unset; the last frame number then stands in.
    into.shootoutSeconds.push_back(static_cast<float>(endFrame.value_or(frame) - *store.arrivalFrame) * kFrameTime);
    // Looked up while the engine still exists. A missing shooter adds 0, so the list keeps one
    // entry per arrival.
    const ShootSystemOnFinish* shooter = FindObjectOfType<ShootSystemOnFinish>(true);
    into.shots.push_back(shooter ? shooter->ShotsFired() : 0);
  }
}

// Reports the first rule that fails, or an empty string for a pass. The test for no wins comes
// first, which also covers a level with no runs.
std::string VerdictFault(const LevelVerdict& v, const VerifyOptions& options) {
  // Seconds as the table prints them (std::to_string's six decimals read as noise).
  auto seconds = [](float s) {
    char text[32];
    // Rounds to a tenth and lets %g drop trailing zeros: 34.94 prints as "34.9 s" and 34.96 as "35
    // s".
    std::snprintf(text, sizeof text, "%g", std::round(static_cast<double>(s) * 10) / 10);
    return std::string(text) + " s";
  };
  const float median = v.MedianSeconds();
  if (v.wins == 0) return "never won in " + std::to_string(v.runs) + " run(s)";
  // A run that neither wins nor loses never ends for a player either.
  if (v.timeouts > 0) return std::to_string(v.timeouts) + " run(s) timed out after " + seconds(options.timeLimitSeconds);
  // Multiplying both sides avoids integer division. With a minimum of 8 in ten, 7 of 10 fails (70
  // < 80) and 4 of 5 passes (40 is not under 40).
  if (v.wins * 10 < options.minWinsInTen * v.runs)
    return "won " + std::to_string(v.wins) + " of " + std::to_string(v.runs) + " run(s), under " +
           std::to_string(options.minWinsInTen) + " in 10";
  // Both limits are inclusive, and the unrounded median is compared; rounding is for the message.
  if (median < options.minMedianSeconds)
    return "median time to the finish " + seconds(median) + " is under " + seconds(options.minMedianSeconds);
  if (median > options.maxMedianSeconds)
    return "median time to the finish " + seconds(median) + " is over " + seconds(options.maxMedianSeconds);
  return {};
}

namespace {

std::string Number(int n) { return std::to_string(n); }

/// The median of the runs that reached the finish, or "-" without one.
std::string MedianText(const LevelVerdict& v, const std::vector<float>& values, const char* format) {
  // The timing lists and finishSeconds get their entries together, so this one check answers for
  // whichever list is passed. Without it an empty list would show as a median of 0.
  if (v.finishSeconds.empty()) return "-";
  char text[32];
  std::snprintf(text, sizeof text, format, static_cast<double>(LevelVerdict::Median(values)));
  return text;
}

}  // namespace

// A positive width aligns a cell to the right, a negative one to the left. The list is built on
// the first call and the same one is returned after that.
const std::vector<VerdictColumn>& VerdictColumns() {
  // New columns go in this list; the table and its heading follow it.
  static const std::vector<VerdictColumn> columns = {
      {"level", -10, [](const LevelVerdict& v, const VerifyOptions&) { return v.scene; }},
      {"number", 6, [](const LevelVerdict& v, const VerifyOptions&) { return Number(v.levelNumber); }},
      {"wins", 6, [](const LevelVerdict& v, const VerifyOptions&) { return Number(v.wins) + "/" + Number(v.runs); }},
      {"finish_s", 9,
       [](const LevelVerdict& v, const VerifyOptions&) {
         // Keeps MedianSeconds' -1 for "no arrival" out of the table.
         if (v.finishSeconds.empty()) return std::string("-");
         char text[32];
         std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v.MedianSeconds()));
         return std::string(text);
       }},
      {"digit", 7,
       [](const LevelVerdict& v, const VerifyOptions&) {
         return v.finishDigits.empty() ? std::string("-") : Number(v.MedianDigit());
       }},
      {"wallet", 7, [](const LevelVerdict& v, const VerifyOptions&) { return Number(v.deathsByWallet); }},
      {"robber", 7, [](const LevelVerdict& v, const VerifyOptions&) { return Number(v.deathsByRobber); }},
      {"timeout", 8, [](const LevelVerdict& v, const VerifyOptions&) { return Number(v.timeouts); }},
      {"stage_s", 8, [](const LevelVerdict& v, const VerifyOptions&) { return MedianText(v, v.stageSeconds, "%.1f"); }},
      {"road_s", 7, [](const LevelVerdict& v, const VerifyOptions&) { return MedianText(v, v.roadSeconds, "%.1f"); }},
      {"shoot_s", 7, [](const LevelVerdict& v, const VerifyOptions&) { return MedianText(v, v.shootoutSeconds, "%.1f"); }},
      {"shots", 6,
       [](const LevelVerdict& v, const VerifyOptions&) {
         // Median works on floats, so the shot counts are converted first; an average ending in .5
         // is rounded when printed.
         return MedianText(v, std::vector<float>(v.shots.begin(), v.shots.end()), "%.0f");
       }},
      {"verdict", -1,
       [](const LevelVerdict& v, const VerifyOptions& o) {
         const std::string fault = VerdictFault(v, o);
         return fault.empty() ? std::string("ok") : "FAIL: " + fault;
       }},
  };
  return columns;
}

// Plays each level with the same run of seeds, prints its row, then lists the failures and returns
// how many levels failed, 0 when none did.
int VerifyLevels(const VerifyOptions& options, std::ostream& out) {
  const std::vector<std::string> scenes = options.scenes.empty() ? LevelScenes(options.assetsFolder) : options.scenes;
  std::vector<LevelVerdict> verdicts;
  // Takes a function from column to text, so the heading and the rows share one layout and cannot
  // drift apart.
  auto row = [&](auto text) {
    std::string line;
    for (const VerdictColumn& column : VerdictColumns()) {
      const std::string cell = text(column);
      const std::size_t width = static_cast<std::size_t>(std::abs(column.width));
      // The sizes are unsigned, so the comparison must come before the subtraction. A cell wider
      // than its column is printed whole: "3" in width 6 gets five spaces, a long verdict gets
      // none.
      const std::string pad(cell.size() < width ? width - cell.size() : 0, ' ');
      if (!line.empty()) line += ' ';
      line += column.width < 0 ? cell + pad : pad + cell;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // Flushed per row so that progress shows while the later levels are still being played.
    out << line << "\n" << std::flush;
  };
  row([](const VerdictColumn& column) { return std::string(column.heading); });
  for (const std::string& scene : scenes) {
    LevelVerdict v;
    v.scene = scene;
    v.levelNumber = LevelNumberOf(scene);
    // Seeds are consecutive: starting at 1 with ten runs, they are 1 to 10.
    for (int k = 0; k < options.seeds; ++k) PlayLevelOnce(options, scene, options.firstSeed + static_cast<std::uint64_t>(k), v);
    row([&](const VerdictColumn& column) { return column.cell(v, options); });
    // Moved only after the row has been printed from it; the closing lines below need every
    // verdict again.
    verdicts.push_back(std::move(v));
  }
  int failed = 0;
  for (const LevelVerdict& v : verdicts) {
    const std::string why = VerdictFault(v, options);
    if (why.empty()) continue;
    ++failed;
    out << "verify-levels: " << v.scene << ": " << why << "\n";
  }
  // `failed` is at most the number of verdicts, so the unsigned subtraction cannot wrap: two
  // failures among five levels print "3 of 5".
  out << "verify-levels: " << verdicts.size() - failed << " of " << verdicts.size() << " level(s) passed\n";
  return failed;
}

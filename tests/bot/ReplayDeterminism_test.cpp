// A run with a seed and an input record is exactly repeatable: a scene of objects that
// move by the shared random generator and react to the pointer and keys is run while
// recording, then replayed from the written record, and the final dumps must match.
#include "TestEngine.h"
#include "bot/InputRecord.h"

#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/files/SceneFiles.h"
#include "platform/services/Services.h"
#include "platform/core/Time.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

namespace {

/// Drifts by the shared generator; a press pulls it towards the pointer, W spawns a
/// copy of its template.
class Wanderer : public Component {
 public:
  Vector3 velocity{0, 0, 0};
  float pull = 0.01f;
  Prefab offspring;
  int spawned = 0;

  // Values in a braced list are evaluated left to right, so x gets the first draw and z the
  // second. All wanderers share one generator, so a single extra draw shifts the numbers of those
  // that follow.
  void Start() override { velocity = {Random::Range(-1.0f, 1.0f), 0, Random::Range(-1.0f, 1.0f)}; }
  void Update() override {
    velocity += Vector3{Random::Range(-0.2f, 0.2f), 0, Random::Range(-0.2f, 0.2f)};
    if (Input::GetMouseButton(0)) {
      const Vector2 p = Input::PointerPosition();
      // Maps pointer pixels to the ground. At frame 20 the pointer is at (360, 880), so a pull of
      // 0.01 gives the goal (3.6, 0, 8.8), and a twentieth of the gap is added to the velocity
      // each frame.
      const Vector3 goal{p.x * pull, 0, p.y * pull};
      velocity += (goal - transform.Position()) * 0.05f;
    }
    // Object A alone has an offspring set, and the copies have none, so each press of W adds a
    // single object.
    if (Input::GetKeyDown(Key::W) && offspring && spawned < 3) {
      ++spawned;
      Instantiate(offspring, transform.Position() + Vector3{Random::Range(-1.0f, 1.0f), 0, 0}, Random::RotationUniform());
    }
    transform.SetPosition(transform.Position() + velocity * Time::DeltaTime());
  }
  // The names given here are the keys the JSON below uses, such as "pull" and "offspring";
  // renaming one means changing both.
  void Fields(FieldVisitor& v) override {
    v("velocity", velocity);
    v("pull", pull);
    v("offspring", offspring);
    v("spawned", spawned);
  }
};
REGISTER_COMPONENT(Wanderer);

// Folds a dump into one number so that whole runs compare with a single check. Bytes are taken as
// unsigned, so the result does not depend on whether char is signed.
std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

class ReplayDeterminism : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random part keeps test processes that run at the same time out of each other's folders.
    root = std::filesystem::temp_directory_path() / ("tally-replay-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(root / "scenes");
    std::filesystem::create_directories(root / "templates");
    Write(root / "project.json", R"({"layers": ["Default"], "tags": ["Untagged"]})");
    Write(root / "templates" / "Mote.json",
          R"({"object": {"name": "Mote", "components": [{"type": "Wanderer", "pull": 0.02}]}})");
    Write(root / "scenes" / "Field.json", R"({"objects": [
        {"name": "A", "components": [{"type": "Wanderer", "offspring": "template:Mote"}]},
        {"name": "B", "transform": {"position": [3, 0, 1]}, "components": [{"type": "Wanderer"}]},
        {"template": "Mote", "transform": {"position": [-2, 0, 4]}}]})");
    // Templates kept from an earlier test must not stand in for the Mote written above; TearDown
    // clears them again for the tests that follow.
    SceneFiles::ClearTemplateCache();
  }
  void TearDown() override {
    SceneFiles::ClearTemplateCache();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  // The stream is a temporary that closes at the end of the statement, so the text is in the file
  // before the engine reads it.
  static void Write(const std::filesystem::path& f, const std::string& text) { std::ofstream(f) << text; }

  /// Runs the scene for `frames` frames and returns a hash of the final dump.
  std::uint64_t Run(std::uint64_t seed, const std::function<FrameInput(long long)>& input, int frames = 240) {
    EngineConfig config = StrictEngineConfig(seed);
    config.assetsFolder = root;
    // Each run gets a new engine and a fixed time step, which leaves the seed and the input as the
    // things that differ between runs.
    Engine engine(config);
    engine.LoadSceneNow("Field");
    for (long long f = 0; f < frames; ++f) engine.Frame(1.0f / 60.0f, input(f));
    std::string all;
    for (Scene* s : SceneManager::LoadedScenes()) all += SceneFiles::Dump(*s).dump();
    objectCount = 0;
    for (Scene* s : SceneManager::LoadedScenes()) objectCount += s->RootObjects().size();
    return Fnv1a(all);
  }

  static FrameInput Scripted(long long f) {
    FrameInput in;
    if (f >= 20 && f < 90) {
      in.pointerHeld = true;
      in.pointerWentDown = f == 20;
      in.pointerPosition = {300.0f + static_cast<float>(f) * 3, 900.0f - static_cast<float>(f)};
    }
    in.pointerWentUp = f == 90;
    // The release lies on the same line as the drag: 300 + 90 * 3 = 570 and 900 - 90 = 810.
    if (f == 90) in.pointerPosition = {570, 810};
    if (f == 120 || f == 150) {
      in.keysDown.set(static_cast<std::size_t>(Key::W));
      in.keysHeld.set(static_cast<std::size_t>(Key::W));
    }
    return in;
  }

  std::filesystem::path root;
  std::size_t objectCount = 0;
};

}  // namespace

TEST_F(ReplayDeterminism, ReplayWithTheRecordsSeedReproducesTheRun) {
  InputRecorder recorder;
  // The recorder is fed frames alone, so the seed has to be put into the record by hand.
  recorder.Result().seed = 42;
  const std::uint64_t recorded = Run(42, [&](long long f) {
    FrameInput in = Scripted(f);
    recorder.Record(f, in);
    return in;
  });
  // Three objects come from the scene and two from the presses at frames 120 and 150. Run
  // overwrites this count, so it is checked before the next run.
  EXPECT_EQ(objectCount, 5u) << "the two W presses spawned copies";

  const InputRecord record = InputRecord::Parse(recorder.Result().Write(), "written record");
  ASSERT_TRUE(record.seed);
  InputReplayer replayer(record);
  EXPECT_EQ(Run(*record.seed, [&](long long f) { return replayer.Next(f); }), recorded);

  // The hash really depends on the seed and on the input.
  InputReplayer again(record);
  // A second replayer is needed because the first has already been played to its end.
  EXPECT_NE(Run(43, [&](long long f) { return again.Next(f); }), recorded);
  EXPECT_NE(Run(42, [](long long) { return FrameInput{}; }), recorded);
}

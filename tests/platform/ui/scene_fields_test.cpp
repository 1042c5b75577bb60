// The data components as a level maker writes them: every field set from a scene file by
// its name, enumerations by value name, button actions as "#id/Type.Method".
#include "UiFixture.h"

#include "platform/services/Audio.h"
#include "platform/render/Render.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Loads scenes from JSON text through a real engine and reads the values back from the components.
// Each test writes its scene into a temporary assets folder, loads it by name at once and finds
// objects by their names. The large scene mostly uses values that are easy to tell from one
// another, so a field that was dropped or mixed up shows. Two further tests tap a button whose
// actions came from the file, and check the error for a bad enumeration name.
constexpr const char* kScene = R"({"objects": [
  {"id": "canvas", "name": "Canvas", "components": [
     {"type": "Canvas", "sortingOrder": 3, "referenceResolution": [1080, 1920]}],
   "children": [
     {"id": "label", "name": "Label", "components": [
        {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
         "anchoredPosition": [40, -40], "sizeDelta": [500, 100]},
        {"type": "Text", "text": "LEVEL 3", "alignment": "UpperLeft", "color": "#ff0000", "fontSize": 60,
         "outline": true}]},
     {"id": "play", "name": "Play", "components": [
        {"type": "RectTransform", "sizeDelta": [300, 120]},
        {"type": "Image", "shape": "circle", "color": [0, 1, 0, 0.5], "raycastTarget": false},
        {"type": "Button", "onClick": ["#recorder/ClickRecorder.First", "#recorder/ClickRecorder.Second"]}]},
     {"id": "bar", "name": "Bar", "components": [
        {"type": "RectTransform"}, {"type": "Slider", "value": 3, "minValue": 1, "maxValue": 5}]},
     {"id": "stick", "name": "Stick", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0.5], "sizeDelta": [0, 0]},
        {"type": "Joystick", "radius": 150, "deadZone": 0.05}]},
     {"id": "panel", "name": "Panel", "components": [
        {"type": "RectTransform"}, {"type": "Popup", "backgroundColor": "#10203080", "fadeSeconds": 0.25}]}]},
  {"id": "recorder", "name": "Recorder", "components": [{"type": "ClickRecorder"}]},
  {"id": "camera", "name": "Camera", "tag": "MainCamera", "components": [
     {"type": "Camera", "fieldOfView": 42.5, "backgroundColor": "#87ceeb"}, {"type": "AudioListener"}]},
  {"id": "wallet", "name": "Wallet", "components": [
     {"type": "MeshFilter", "mesh": "wallet"}, {"type": "MeshRenderer", "materials": ["Wallet4"], "blobShadow": true},
     {"type": "Outline", "width": 0.1}, {"type": "Animator", "state": "Walk"},
     {"type": "LineRenderer", "positions": [[0, 0, 0], [1, 0, 2]], "width": 0.5}]},
  {"id": "sparkle", "name": "Sparkle", "components": [
     {"type": "ParticleSystem", "playOnAwake": true, "burstCount": 5, "startColor": "#ffff00"}]},
  {"id": "light", "name": "Light", "components": [{"type": "Light", "intensity": 0.8}]},
  {"id": "sfx", "name": "Sfx", "components": [{"type": "AudioSource", "clip": "", "volume": 0.4, "pitch": 1.2, "loop": true}]}
]})";

// The engine is held by pointer because it can only be built once its assets folder exists, and
// must be gone before that folder is deleted.
class SceneFieldsTest : public ::testing::Test {
 protected:
  std::filesystem::path folder;
  std::unique_ptr<Engine> engine;

  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's files.
    // Overwriting the copy below copes with a folder left behind by a run that did not finish.
    folder = std::filesystem::temp_directory_path() / ("tally-data-fields-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "scenes");
    std::filesystem::copy_file(std::filesystem::path(TALLY_SOURCE_DIR) / "assets" / "materials.json",
                               folder / "materials.json", std::filesystem::copy_options::overwrite_existing);
    EngineConfig config = TestConfig();
    config.assetsFolder = folder;
    engine = std::make_unique<Engine>(config);
  }
  void TearDown() override {
    // The engine goes first, so nothing in it can still be using the folder when it is removed.
    engine.reset();
    std::filesystem::remove_all(folder);
  }
  void WriteScene(const std::string& name, const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a test loads it.
    std::ofstream(folder / "scenes" / (name + ".json")) << text;
  }
  // Throws instead of returning null, so a missing object or component fails the test with its
  // name in the message. The ASSERT macros cannot be used here, as they need a function that
  // returns void.
  template <class T> T& Find(const char* objectName) {
    GameObject* go = GameObject::Find(objectName);
    if (!go) throw std::runtime_error(std::string("no object ") + objectName);
    T* component = go->GetComponent<T>();
    if (!component) throw std::runtime_error(std::string("no component on ") + objectName);
    return *component;
  }
};

TEST_F(SceneFieldsTest, EveryFieldLoadsByName) {
  WriteScene("UiFields", kScene);
  engine->LoadSceneNow("UiFields");

  EXPECT_EQ(3, Find<Canvas>("Canvas").sortingOrder);
  Text& label = Find<Text>("Label");
  EXPECT_EQ("LEVEL 3", label.text);
  EXPECT_EQ(TextAnchor::UpperLeft, label.alignment);
  // A colour with six hex digits has no alpha part and comes out opaque.
  EXPECT_EQ((Color{1, 0, 0, 1}), label.color);
  EXPECT_FLOAT_EQ(60, label.fontSize);
  EXPECT_TRUE(label.outline);
  // Anchor and pivot are both the top-left corner, so 40 right and -40 up become pixel (40, 40).
  EXPECT_EQ((Rect{40, 40, 500, 100}), UiLayout::ScreenRect(Find<RectTransform>("Label")));

  Image& image = Find<Image>("Play");
  EXPECT_EQ("circle", image.shape);
  EXPECT_FALSE(image.raycastTarget);
  EXPECT_FLOAT_EQ(0.5f, image.color.a);
  EXPECT_EQ(2u, Find<Button>("Play").onClick.size());
  // (3 - 1) / (5 - 1) = 0.5.
  EXPECT_FLOAT_EQ(0.5f, Find<Slider>("Bar").Normalized());
  EXPECT_FLOAT_EQ(150, Find<Joystick>("Stick").radius);
  EXPECT_FLOAT_EQ(0.25f, Find<Popup>("Panel").fadeSeconds);
  // The last two of the eight hex digits are alpha: 80 in hex is 128. The tolerance allows for
  // rounding in the division.
  EXPECT_NEAR(128.0f / 255, Find<Popup>("Panel").backgroundColor.a, 1e-6f);

  EXPECT_FLOAT_EQ(42.5f, Camera::Main()->fieldOfView);
  EXPECT_EQ("wallet", Find<MeshFilter>("Wallet").mesh);
  EXPECT_EQ(std::vector<std::string>{"Wallet4"}, Find<MeshRenderer>("Wallet").materials);
  EXPECT_TRUE(Find<MeshRenderer>("Wallet").blobShadow);
  EXPECT_FLOAT_EQ(0.1f, Find<Outline>("Wallet").width);
  EXPECT_EQ("Walk", Find<Animator>("Wallet").state);
  EXPECT_EQ(2, Find<LineRenderer>("Wallet").PositionCount());
  EXPECT_FLOAT_EQ(0.8f, Find<Light>("Light").intensity);
  AudioSource& sfx = Find<AudioSource>("Sfx");
  EXPECT_TRUE(sfx.loop);
  EXPECT_FLOAT_EQ(1.2f, sfx.pitch);

  // Play on awake runs once the fields are in.
  EXPECT_TRUE(Find<ParticleSystem>("Sparkle").IsPlaying());
  // No frame has run since the load, so the whole burst must come from the start itself.
  EXPECT_EQ(5u, Find<ParticleSystem>("Sparkle").Particles().size());
}

// Checks that the "#recorder/..." references reach an object that stands later in the file than
// the button, and that they run in list order.
TEST_F(SceneFieldsTest, ButtonFromTheSceneCallsItsActionsOnATap) {
  WriteScene("UiFields", kScene);
  engine->LoadSceneNow("UiFields");
  engine->RunFrames(1);
  // Play covers y 900 to 1020, but the stick comes later among the siblings and covers everything
  // from y 960 down. At 920 only the button is hit. The image's raycastTarget is false, and the
  // button takes the tap all the same.
  engine->Frame(1.0f / 60, Pointer(true, true, false, {540, 920}));  // above the joystick half
  engine->Frame(1.0f / 60, Pointer(false, false, true, {540, 920}));
  EXPECT_EQ((std::vector<std::string>{"First", "Second"}), Find<ClickRecorder>("Recorder").calls);
}

// The message has to name both the field and the refused value, so that a level maker can find the
// mistake in the file.
TEST_F(SceneFieldsTest, UnknownAlignmentNameIsRefusedNamingTheField) {
  WriteScene("BadText", R"({"objects": [{"id": "t", "name": "T", "components": [
      {"type": "RectTransform"}, {"type": "Text", "alignment": "Centre"}]}]})");
  try {
    engine->LoadSceneNow("BadText");
    // Without this the test would pass when nothing is thrown. An exception of another type is not
    // caught below and also fails the test.
    FAIL() << "expected a DataError";
  } catch (const DataError& e) {
    std::string what = e.what();
    EXPECT_NE(std::string::npos, what.find("alignment")) << what;
    EXPECT_NE(std::string::npos, what.find("Centre")) << what;
  }
}

}  // namespace

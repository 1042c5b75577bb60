// The window backend end to end: a small scene (a red box straight ahead, a blue wallet
// with its digit to the right, a yellow canvas title) rendered offscreen to a PNG, and the
// PNG's pixels checked for what a player would see. Also: every shader compiles as
// desktop GL 3.3 and as GLES 3.0.
#include "TestEngine.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/Render.h"
#include "platform/core/Transform.h"
#include "platform/ui/UI.h"
#include "app/FrameLoop.h"
#include "platform/sdl/SdlRunner.h"

#include "sdl/ShotPath.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

struct Pixels {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  const unsigned char* At(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
  /// Pixels in the rectangle (fractions of the image) for which `test` holds.
  int Count(float x0, float y0, float x1, float y1, const std::function<bool(const unsigned char*)>& test) const {
    int n = 0;
    for (int y = static_cast<int>(y0 * height); y < static_cast<int>(y1 * height); ++y)
      for (int x = static_cast<int>(x0 * width); x < static_cast<int>(x1 * width); ++x) n += test(At(x, y)) ? 1 : 0;
    return n;
  }
};

Pixels LoadPng(const std::string& path) {
  Pixels p;
  int channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 4);
  if (!data) return p;
  p.rgba.assign(data, data + static_cast<std::size_t>(p.width) * p.height * 4);
  stbi_image_free(data);
  return p;
}

bool Reddish(const unsigned char* c) { return c[0] > 100 && c[0] > c[1] + 50 && c[0] > c[2] + 50; }
bool Bluish(const unsigned char* c) { return c[2] > 120 && c[0] < 110 && c[2] > c[1] + 55; }
bool White(const unsigned char* c) { return c[0] > 235 && c[1] > 235 && c[2] > 235; }
bool Yellow(const unsigned char* c) { return c[0] > 200 && c[1] > 200 && c[2] < 90; }
bool Dark(const unsigned char* c) { return c[0] < 70 && c[1] < 70 && c[2] < 90; }

EngineConfig TestConfig() { return StrictEngineConfig(kClockSeed); }

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

  /// Camera at the origin looking along +z, a light from above and behind.
  void BuildScene() {
    GameObject& cam = GameObject::Create("Main Camera");
    cam.tag = "MainCamera";
    Camera& camera = cam.AddComponent<Camera>();
    camera.fieldOfView = 50;
    camera.backgroundColor = Color{0.55f, 0.8f, 0.95f, 1};

    GameObject& sun = GameObject::Create("Light");
    sun.transform.SetEulerAngles({50, -30, 0});
    sun.AddComponent<Light>();

    GameObject& box = GameObject::Create("Box");
    box.transform.SetPosition({0, 0.2f, 6});
    box.transform.SetEulerAngles({-20, 30, 0});
    box.AddComponent<MeshFilter>().mesh = "box";
    box.AddComponent<MeshRenderer>().materials = {"Gate"};

    GameObject& wallet = GameObject::Create("Wallet");
    wallet.transform.SetPosition({0.7f, -1.6f, 4.5f});
    wallet.transform.SetEulerAngles({-35, 0, 0});
    wallet.transform.SetLocalScale({0.8f, 0.8f, 0.8f});
    wallet.AddComponent<MeshFilter>().mesh = "wallet";
    auto& walletRenderer = wallet.AddComponent<MeshRenderer>();
    walletRenderer.materials = {"Wallet32"};
    walletRenderer.blobShadow = true;
    GameObject& digit = GameObject::Create("Digit");
    digit.transform.SetParent(&wallet.transform, false);
    digit.transform.SetLocalPosition({0, 1.1f, 0});
    digit.transform.SetLocalRotation(Math::Euler({35, 0, 0}));
    digit.AddComponent<Canvas>().worldSpace = true;
    digit.AddComponent<RectTransform>().sizeDelta = {220, 110};
    Text& label = digit.AddComponent<Text>();
    label.text = "8";
    label.fontSize = 90;
    label.outline = true;

    GameObject& ui = GameObject::Create("Canvas");
    ui.AddComponent<Canvas>();
    GameObject& title = GameObject::Create("Title");
    title.transform.SetParent(&ui.transform, false);
    auto& rect = title.AddComponent<RectTransform>();
    rect.anchorMin = rect.anchorMax = {0.5f, 1};
    rect.pivot = {0.5f, 1};
    rect.anchoredPosition = {0, -40};
    rect.sizeDelta = {1000, 200};
    Text& text = title.AddComponent<Text>();
    text.text = "TALLY";
    text.fontSize = 150;
    text.color = Color{1, 0.95f, 0.1f, 1};
  }

  std::string Shot(const char* name) {
    return ShotPath(name);
  }
};

TEST_F(RenderTest, SceneShowsTheBoxTheWalletDigitAndTheTitle) {
  Engine engine(TestConfig());
  BuildScene();
  WindowOptions options;
  options.frames = 3;
  options.screenshotPath = Shot("render_test");
  std::filesystem::remove(options.screenshotPath);
  ASSERT_EQ(RunWindowed(engine, options, {}), 0);

  Pixels p = LoadPng(options.screenshotPath);
  ASSERT_EQ(p.width, 540);
  ASSERT_EQ(p.height, 960);
  // The box straight ahead fills the middle of the screen in its own red.
  EXPECT_TRUE(Reddish(p.At(270, 480))) << "centre pixel " << int(p.At(270, 480)[0]) << "," << int(p.At(270, 480)[1])
                                       << "," << int(p.At(270, 480)[2]);
  EXPECT_GT(p.Count(0.4f, 0.45f, 0.6f, 0.55f, Reddish), 2000);
  // +x is to the right on screen: the wallet is in the right half, not the left.
  EXPECT_GT(p.Count(0.55f, 0.5f, 1, 1, Bluish), 500);
  EXPECT_EQ(p.Count(0, 0.5f, 0.45f, 1, Bluish), 0);
  // Its digit: white strokes with a dark rim, above the wallet.
  EXPECT_GT(p.Count(0.6f, 0.4f, 1, 0.7f, White), 80);
  EXPECT_GT(p.Count(0.6f, 0.4f, 1, 0.7f, Dark), 40);
  // The canvas title at the top, in yellow; nothing yellow in the lower half.
  EXPECT_GT(p.Count(0.1f, 0, 0.9f, 0.2f, Yellow), 1500);
  EXPECT_EQ(p.Count(0, 0.5f, 1, 1, Yellow), 0);
  // A sky, not a black screen, in every corner.
  for (auto [x, y] : {std::pair{2, 2}, {537, 2}, {2, 957}, {537, 957}})
    EXPECT_GT(p.At(x, y)[0] + p.At(x, y)[1] + p.At(x, y)[2], 300) << x << "," << y;
}

TEST_F(RenderTest, ScreenSizeFollowsTheDrawableAndTheRunStopsAfterItsFrames) {
  Engine engine(TestConfig());
  int frames = 0;
  struct Counter : Component {
    int* frames = nullptr;
    void Update() override { ++*frames; }
  };
  GameObject::Create("Counter").AddComponent<Counter>().frames = &frames;
  WindowOptions options;
  options.width = 300;
  options.height = 500;
  options.frames = 5;
  ASSERT_EQ(RunWindowed(engine, options, {}), 0);
  EXPECT_EQ(frames, 5);
  EXPECT_EQ(Screen::Width(), 300);
  EXPECT_EQ(Screen::Height(), 500);
  // Afterwards the engine holds nothing of the window.
  EXPECT_FALSE(engine.RenderListWanted());
}

TEST_F(RenderTest, TheInputFilterDrivesThePointerAndAClosedWindowQuits) {
  Engine engine(TestConfig());
  std::vector<long long> seen;
  bool pressedSeen = false;
  struct Probe : Component {
    bool* pressed = nullptr;
    void Update() override {
      if (Input::GetMouseButtonDown(0) && Input::PointerPosition() == Vector2{10, 20}) *pressed = true;
    }
  };
  GameObject::Create("Probe").AddComponent<Probe>().pressed = &pressedSeen;
  WindowOptions options;
  options.frames = 50;
  int code = RunWindowed(engine, options, [&](long long frame, const FrameInput& device) {
    seen.push_back(frame);
    FrameInput input = device;
    if (frame == 1) {
      input.pointerWentDown = input.pointerHeld = true;
      input.pointerPosition = {10, 20};
    }
    if (frame == 3) input.quitRequested = true;
    return input;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(pressedSeen);
  EXPECT_EQ(seen, (std::vector<long long>{0, 1, 2, 3}));
}

TEST_F(RenderTest, AFrameWithoutACameraIsNotShown) {
  // The main scene's first frame comes before its level: no camera, only sky under the
  // HUD. The window keeps the last real picture instead.
  Engine engine(TestConfig());
  BuildScene();
  GameObject* camera = GameObject::Find("Main Camera");
  long long shown = 0;
  std::vector<long long> shownBefore;
  WindowOptions options;
  options.frames = 5;
  options.framesShown = &shown;
  ASSERT_EQ(RunWindowed(engine, options, [&](long long frame, const FrameInput& device) {
              shownBefore.push_back(shown);
              camera->SetActive(frame != 2 && frame != 3);
              return device;
            }), 0);
  EXPECT_EQ(shownBefore, (std::vector<long long>{0, 1, 2, 2, 2}));
  EXPECT_EQ(shown, 3);
}

bool Magenta(const unsigned char* c) { return c[0] > 120 && c[2] > 120 && c[1] < 60; }

// The renderer keeps what a mesh or material name resolved to; a name set after the first
// frames must be drawn as set, and a bad one said once, not every frame.
TEST_F(RenderTest, AMeshOrMaterialSetAfterTheFirstFramesIsDrawnAsSet) {
  struct Case {
    const char* what;
    const char* mesh;      // for the box from frame 2 on, null: unchanged
    const char* material;  // likewise
    std::function<bool(const unsigned char*)> centre;
    const char* logged;  // the one line said about it, null: none
  };
  const Case cases[] = {
      {"another material", nullptr, "Wallet32", Bluish, nullptr},
      {"an unknown material", nullptr, "NoSuchMaterial", Magenta, "Unknown material \"NoSuchMaterial\""},
      {"an unknown mesh", "nosuchmesh", nullptr, [](const unsigned char* c) { return !Reddish(c) && !Magenta(c); },
       "unknown mesh \"nosuchmesh\""},
      {"the same mesh, set again", "box", "Gate", Reddish, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine engine(TestConfig());
    BuildScene();
    GameObject& box = *GameObject::Find("Box");
    WindowOptions options;
    options.frames = 5;
    options.screenshotPath = Shot("render_test_changed");
    ASSERT_EQ(RunWindowed(engine, options, [&](long long frame, const FrameInput& device) {
                if (frame == 2) {
                  if (c.mesh) box.GetComponent<MeshFilter>()->mesh = std::string(c.mesh);
                  if (c.material) box.GetComponent<MeshRenderer>()->SetMaterial(c.material);
                }
                return device;
              }), 0);
    Pixels p = LoadPng(options.screenshotPath);
    ASSERT_EQ(p.width, 540);
    const unsigned char* centre = p.At(270, 480);
    EXPECT_TRUE(c.centre(centre)) << int(centre[0]) << "," << int(centre[1]) << "," << int(centre[2]);
    int said = 0;
    for (const std::string& line : Debug::Captured()) said += c.logged && line.find(c.logged) != std::string::npos;
    EXPECT_EQ(said, c.logged ? 1 : 0);
  }
}

TEST_F(RenderTest, AMissingFontIsOneClearErrorNotACrash) {
  Engine engine(TestConfig());
  WindowOptions options;
  options.frames = 1;
  options.fontPath = "/nonexistent/font.ttf";
  testing::internal::CaptureStderr();
  int code = RunWindowed(engine, options, {});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  EXPECT_NE(err.find("/nonexistent/font.ttf"), std::string::npos) << err;
}

class ShaderProbe : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
};

TEST_P(ShaderProbe, EveryShaderCompilesAndLinks) { EXPECT_EQ(ProbeRendererShaders(GetParam()), ""); }

INSTANTIATE_TEST_SUITE_P(DesktopAndEs, ShaderProbe, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Gles30") : std::string("Core33"); });

}  // namespace

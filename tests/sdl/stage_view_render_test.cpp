// A stage on water seen as in play: the renderer leaves out the water patches and the sky
// rows that the stage hides, and these pictures check that nothing visible goes with
// them: water in front of and beside the stage, the sky's gradient above the horizon.
#include "TestEngine.h"
#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/Render.h"
#include "platform/core/Transform.h"
#include "app/FrameLoop.h"
#include "platform/sdl/SdlRunner.h"

#include "sdl/ShotPath.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Rgb {
  int r, g, b;
};

struct Shot {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  Rgb At(float fx, float fy) const {
    int x = static_cast<int>(fx * static_cast<float>(width - 1)), y = static_cast<int>(fy * static_cast<float>(height - 1));
    const unsigned char* c = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return {c[0], c[1], c[2]};
  }
};

/// Deep water blue: far darker in red than the sky behind it, which is bluish too.
bool Water(Rgb c) { return c.r < 110 && c.b > 150 && c.b > c.r + 80; }
bool Stage(Rgb c) { return c.r > 170 && c.g > 160 && c.b > 120 && c.r >= c.b + 15; }
/// The gradient's top colour for the background below: clearly lighter than the clear colour.
bool SkyTop(Rgb c) { return c.r > 158 && c.g > 210 && c.b > 235; }

struct View {
  const char* name;
  Vector3 camera;
  float pitch;
  struct Expect {
    float x, y;  // fractions of the picture, y down
    bool (*test)(Rgb);
    const char* what;
  };
  std::vector<Expect> expects;
};

void PrintTo(const View& view, std::ostream* os) { *os << view.name; }

class StageViewRenderTest : public ::testing::TestWithParam<View> {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
};

TEST_P(StageViewRenderTest, WaterAndSkyShowWhereTheStageDoesNotCover) {
  const View& view = GetParam();
  Engine engine(StrictEngineConfig(kClockSeed));

  GameObject& cam = GameObject::Create("Main Camera");
  cam.tag = "MainCamera";
  cam.transform.SetPosition(view.camera);
  cam.transform.SetEulerAngles({view.pitch, 0, 0});
  Camera& camera = cam.AddComponent<Camera>();
  camera.fieldOfView = 43;
  camera.backgroundColor = Color{0.55f, 0.8f, 0.95f, 1};
  GameObject& sun = GameObject::Create("Light");
  sun.transform.SetEulerAngles({50, -30, 0});
  sun.AddComponent<Light>();
  for (auto [name, mesh, material, position, scale] :
       {std::tuple{"Stage", "box", "Stage1", Vector3{0, -0.5f, 13}, Vector3{16, 1, 38}},
        std::tuple{"Water", "water", "Water1", Vector3{0, -1.2f, 13}, Vector3{96, 1, 148}}}) {
    GameObject& o = GameObject::Create(name);
    o.transform.SetPosition(position);
    o.transform.SetLocalScale(scale);
    o.AddComponent<MeshFilter>().mesh = mesh;
    o.AddComponent<MeshRenderer>().materials = {material};
  }

  WindowOptions options;
  options.frames = 2;
  options.screenshotPath = ShotPath(std::string("stage_view_") + view.name);
  std::filesystem::remove(options.screenshotPath);
  ASSERT_EQ(RunWindowed(engine, options, {}), 0);

  Shot shot;
  int channels = 0;
  unsigned char* data = stbi_load(options.screenshotPath.c_str(), &shot.width, &shot.height, &channels, 4);
  ASSERT_NE(data, nullptr);
  shot.rgba.assign(data, data + static_cast<std::size_t>(shot.width) * shot.height * 4);
  stbi_image_free(data);

  for (const View::Expect& e : view.expects) {
    Rgb c = shot.At(e.x, e.y);
    EXPECT_TRUE(e.test(c)) << e.what << " at (" << e.x << ", " << e.y << "): " << c.r << "," << c.g << "," << c.b;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Views, StageViewRenderTest,
    ::testing::Values(
        // Looking down at the stage's near end: water across the bottom, the stage above.
        View{"Down", {0, 13, -16}, 52, {{0.5f, 0.97f, Water, "water before the stage"},
                                        {0.03f, 0.97f, Water, "water before the stage, left"},
                                        {0.5f, 0.45f, Stage, "stage"}}},
        // Over the stage's right edge: stage on the left, water on the right, at every row.
        View{"Side", {8, 13, 4}, 52, {{0.1f, 0.1f, Stage, "stage, far"},
                                      {0.1f, 0.9f, Stage, "stage, near"},
                                      {0.95f, 0.1f, Water, "water beside the stage, far"},
                                      {0.95f, 0.9f, Water, "water beside the stage, near"}}},
        // Looking along the stage towards the horizon: the sky's top colour above, water
        // beside the far stage, the stage in the middle below.
        View{"Horizon", {0, 3, -12}, 8, {{0.5f, 0.01f, SkyTop, "sky at the top"},
                                         {0.02f, 0.01f, SkyTop, "sky at the top, left"},
                                         {0.5f, 0.8f, Stage, "stage"}}}),
    [](const ::testing::TestParamInfo<View>& info) { return std::string(info.param.name); });

}  // namespace

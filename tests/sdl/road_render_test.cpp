// The road drawn is the road ridden: a straight road whose randomizer bends points 3 to 5
// one frame after the start is drawn bent, seen from straight above.
#include "TestEngine.h"
#include "sdl/ShotPath.h"
#include "movement/SplineRoadRandomizer.h"
#include "platform/core/GameObject.h"
#include "platform/engine/Engine.h"
#include "platform/motion/Spline.h"
#include "platform/render/Render.h"
#include "app/FrameLoop.h"
#include "platform/sdl/SdlRunner.h"
#include "platform/services/Services.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

bool RoadGrey(const unsigned char* c) {
  return c[0] < 130 && c[1] < 135 && c[2] < 150 && c[2] - c[0] < 40 && c[0] > 20;
}

TEST(RoadRender, TheRibbonIsDrawnWhereTheRandomizerMovedThePoints) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Engine engine(StrictEngineConfig(kClockSeed));  // seeded below
  // A seed whose first draw bends the road well to one side.
  std::uint64_t seed = 1;
  int bend = 0;
  for (;; ++seed) {
    Random::InitState(seed);
    bend = Random::Range(-15, 15);
    if (std::abs(bend) >= 8) break;
  }
  Random::InitState(seed);

  GameObject& cam = GameObject::Create("Main Camera");
  cam.tag = "MainCamera";
  cam.transform.SetPosition({0, 70, 40});
  cam.transform.SetEulerAngles({90, 0, 0});  // looking down: world +x right, +z up the screen
  cam.AddComponent<Camera>().fieldOfView = 60;
  GameObject& sun = GameObject::Create("Light");
  sun.transform.SetEulerAngles({60, -30, 0});
  sun.AddComponent<Light>();
  GameObject& road = GameObject::Create("Road");
  auto& spline = road.AddComponent<SplineComputer>();
  for (int i = 0; i <= 8; ++i) spline.points.push_back({0, 0, 10.0f * static_cast<float>(i)});
  road.AddComponent<SplineRoadRandomizer>();
  road.AddComponent<MeshFilter>().mesh = "road";
  road.AddComponent<MeshRenderer>().materials = {"Road"};

  WindowOptions options;
  options.frames = 4;
  options.screenshotPath = ShotPath("road_render_test");
  std::filesystem::remove(options.screenshotPath);
  ASSERT_EQ(RunWindowed(engine, options, {}), 0);
  ASSERT_NEAR(spline.GetPointPosition(4).x, static_cast<float>(bend), 1e-4f);

  int w = 0, h = 0, channels = 0;
  unsigned char* data = stbi_load(options.screenshotPath.c_str(), &w, &h, &channels, 4);
  ASSERT_NE(data, nullptr);
  // Mean screen x of road pixels in a band of rows: the band at the screen's centre is the
  // bent part (z 40), the band near the bottom the straight start (z ~ 5).
  auto centreX = [&](float y0, float y1) {
    double sum = 0;
    int n = 0;
    for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
      for (int x = 0; x < w; ++x)
        if (RoadGrey(&data[(static_cast<std::size_t>(y) * w + x) * 4])) {
          sum += x;
          ++n;
        }
    return n > 0 ? sum / n / w : -1.0;
  };
  const double bent = centreX(0.47f, 0.53f);
  const double start = centreX(0.93f, 0.99f);
  stbi_image_free(data);
  ASSERT_GT(bent, 0) << "no road at the centre of the view";
  ASSERT_GT(start, 0) << "no road near the bottom of the view";
  EXPECT_NEAR(start, 0.5, 0.02) << "the start is not moved";
  // The view is 2 * 70 * tan(30 deg) = 80.8 world units high, so about 45.5 wide at 540x960.
  EXPECT_NEAR(bent - 0.5, static_cast<double>(bend) / 45.5, 0.03) << "bend " << bend;
}

}  // namespace

// The head's crown is drawn: level 1 rendered offscreen with and without the marker, and
// the gold of the crown counted where the crown stands on screen.
#include "TestEngine.h"
#include "sdl/ShotPath.h"
#include "platform/core/GameObject.h"
#include "platform/engine/Engine.h"
#include "platform/render/Render.h"
#include "app/FrameLoop.h"
#include "platform/sdl/SdlRunner.h"
#include "ui/HeadMarker.h"
#include "ui/LevelHelpers.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct Count {
  int gold = -1;
  bool found = false;
};

Count GoldAtTheCrown(bool withMarker, const std::string& png) {
  Engine engine(StrictEngineConfig(5));
  engine.LoadSceneNow("Main");
  WindowOptions options;
  options.width = 270;
  options.height = 480;
  options.frames = 40;
  options.screenshotPath = png;
  const int code = RunWindowed(engine, options, [&](long long, const FrameInput& device) {
    if (auto* marker = FindObjectOfType<HeadMarker>()) marker->SetEnabled(withMarker);
    return device;
  });
  Count c;
  if (code != 0) return c;
  // Where the crown stands (or would stand): the marker spawned it once before it was
  // switched off, or it is found in the level now.
  HeadMarker* marker = FindObjectOfType<HeadMarker>(true);
  const Camera* camera = Camera::Main();
  if (!marker || !camera) return c;
  Ref<GameObject> crown = marker->Crown();
  Vector3 at;
  if (crown) {
    at = crown->transform.Position();
  } else {
    // Never spawned: take the place it would have, above the head's label.
    GameObject* head = GameObject::Find("Snake");
    if (!head) return c;
    at = head->transform.Position() + Vector3{0, marker->height, 0};
  }
  bool inFront = false;
  const Vector2 p = OffscreenPointer::ToScreen(*camera, at, 270, 480, inFront);
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(png.c_str(), &w, &h, &n, 4);
  if (!data) return c;
  c.found = inFront;
  c.gold = 0;
  for (int y = static_cast<int>(p.y) - 16; y <= static_cast<int>(p.y) + 16; ++y)
    for (int x = static_cast<int>(p.x) - 16; x <= static_cast<int>(p.x) + 16; ++x) {
      if (x < 0 || y < 0 || x >= w || y >= h) continue;
      const unsigned char* q = &data[(static_cast<std::size_t>(y) * w + x) * 4];
      if (q[0] > 150 && q[1] > 100 && q[2] < 90 && q[0] > q[2] + 90) ++c.gold;
    }
  stbi_image_free(data);
  return c;
}

TEST(HeadMarkerRender, TheCrownIsDrawnOverTheHead) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const Count with = GoldAtTheCrown(true, ShotPath("head_marker_on"));
  const Count without = GoldAtTheCrown(false, ShotPath("head_marker_off"));
  ASSERT_TRUE(with.found);
  EXPECT_GT(with.gold, 40) << "gold pixels where the crown stands";
  EXPECT_LT(without.gold, 5) << "nothing gold there without it";
}

}  // namespace

// What the canvas shows a player, rendered offscreen: a pressed button is darker than a
// released one, and the joystick appears only while it is dragged, where the drag is.
#include "TestEngine.h"
#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/UI.h"
#include "app/FrameLoop.h"
#include "platform/sdl/SdlRunner.h"

#include "sdl/ShotPath.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Pixels are stored row by row, four bytes each. When the picture could not be loaded the buffer
// stays empty, so a test has to assert the width before it indexes anything.
struct Shot {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  // Sums red, green and blue and leaves alpha out, so the result runs from 0 to 765. In a picture
  // 540 wide, (270, 480) starts at byte (480 * 540 + 270) * 4 = 1037880.
  int Brightness(int x, int y) const {
    const unsigned char* c = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return c[0] + c[1] + c[2];
  }
};

// Runs the engine for a single frame, has the window code write that frame to a PNG, and reads the
// file back. A failed run is recorded without stopping, so an empty Shot can still reach the
// caller.
Shot Render(Engine& engine, const char* name) {
  // Has to be set before SDL starts its video subsystem, which reads the variable then. The final
  // 1 overrides a value already in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  WindowOptions options;
  options.frames = 1;
  options.screenshotPath = ShotPath(name);
  EXPECT_EQ(RunWindowed(engine, options, {}), 0);
  Shot shot;
  int channels = 0;
  // The final 4 makes stb return RGBA whatever the file holds, which the stride of 4 relies on;
  // `channels` only receives the file's own count.
  unsigned char* data = stbi_load(options.screenshotPath.c_str(), &shot.width, &shot.height, &channels, 4);
  if (data) {
    shot.rgba.assign(data, data + static_cast<std::size_t>(shot.width) * shot.height * 4);
    stbi_image_free(data);
  }
  return shot;
}

EngineConfig Config() { return StrictEngineConfig(kClockSeed); }

/// A canvas with one element centred on the screen, 400x200 reference units.
GameObject& CentredElement() {
  GameObject& canvas = GameObject::Create("Canvas");
  canvas.AddComponent<Canvas>();
  GameObject& element = GameObject::Create("Element");
  element.transform.SetParent(&canvas.transform, false);
  element.AddComponent<RectTransform>().sizeDelta = {400, 200};
  return element;
}

TEST(CanvasRender, APressedButtonIsDarkerThanAReleasedOne) {
  int brightness[2] = {0, 0};
  for (int pressed = 0; pressed < 2; ++pressed) {
    // Each pass has its own engine, and the element is created after it, so the pressed picture
    // owes nothing to the released one.
    Engine engine(Config());
    GameObject& element = CentredElement();
    element.AddComponent<Image>().color = Color{0.2f, 0.8f, 0.4f, 1};
    element.AddComponent<Button>().pressed = pressed == 1;
    Shot shot = Render(engine, pressed ? "canvas_pressed" : "canvas_released");
    // Stops the test here if the picture is missing or has another size, because the fixed sample
    // point below would then read the wrong pixel or none.
    ASSERT_EQ(shot.width, 540);
    brightness[pressed] = shot.Brightness(270, 480);
  }
  // The pressed sum must be at least 8 % lower: a released sum of 357 would need a pressed one
  // below 328.44.
  EXPECT_LT(brightness[1], brightness[0] * 0.92) << "released " << brightness[0] << ", pressed " << brightness[1];
  EXPECT_GT(brightness[1], 100);  // darker, still the button's colour, not black
}

TEST(CanvasRender, TheJoystickShowsOnlyWhileDragged) {
  for (bool dragging : {false, true}) {
    Engine engine(Config());
    GameObject& element = CentredElement();
    element.GetComponent<RectTransform>()->sizeDelta = {1080, 1920};
    Joystick& joystick = element.AddComponent<Joystick>();
    joystick.baseColor = Color{1, 0, 0, 1};
    joystick.knobColor = Color{0, 0, 1, 1};
    if (dragging) {
      // The press at (150, 700) and the move to (190, 700) use the same pixel coordinates as the
      // samples below. The base is expected to stay at the press while the knob follows the
      // pointer 40 pixels to the right.
      joystick.BeginDrag({150, 700});
      joystick.Drag({190, 700}, 0.5f);
    }
    Shot shot = Render(engine, dragging ? "canvas_joystick_drag" : "canvas_joystick_idle");
    ASSERT_EQ(shot.width, 540);
    auto at = [&](int x, int y) { return &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4]; };
    const unsigned char* base = at(150 - 60, 700);  // on the base ring, off the knob
    const unsigned char* knob = at(190, 700);
    if (dragging) {
      // Pure red and pure blue keep the two parts apart by channel, and the loose limits leave
      // room for blending with what lies behind.
      EXPECT_GT(base[0], 200);
      EXPECT_LT(base[2], 90);
      EXPECT_GT(knob[2], 200);
      EXPECT_LT(knob[0], 90);
    } else {
      EXPECT_LT(base[0], 200);  // the sky shows through
      EXPECT_GT(base[2], 150);
    }
  }
}

}  // namespace

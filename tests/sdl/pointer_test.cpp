// The primary pointer from window events: mapping window coordinates and touches to the
// drawable's pixels, and one owner at a time between the mouse and the fingers.
#include "platform/sdl/PointerTracker.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// One row of the mapping table. Window size and drawable size are separate fields because they
// differ on a high-DPI display; each axis scales by drawable size over window size.
struct MapCase {
  Vector2 window;
  int winW, winH, drawW, drawH;
  Vector2 expected;
};

TEST(PointerMapping, WindowCoordinatesScaleToDrawablePixels) {
  // In the 1.5x row, 100 * 600 / 400 = 150 and 50 * 1200 / 800 = 75. In the clamped row, -20 and
  // 1000 double to -40 and 2000, then stop at 0 and 1920. The far corner shows that the upper
  // limit is the full size, 1080, not 1079.
  const MapCase cases[] = {
      {{270, 480}, 540, 960, 540, 960, {270, 480}},      // no scaling
      {{270, 480}, 540, 960, 1080, 1920, {540, 960}},    // a 2x high-DPI display
      {{100, 50}, 400, 800, 600, 1200, {150, 75}},       // 1.5x
      {{-20, 1000}, 540, 960, 1080, 1920, {0, 1920}},    // outside: clamped to the canvas
      {{540, 960}, 540, 960, 1080, 1920, {1080, 1920}},  // the far corner
  };
  for (const MapCase& c : cases) {
    Vector2 p = WindowToDrawable(c.window, c.winW, c.winH, c.drawW, c.drawH);
    EXPECT_FLOAT_EQ(p.x, c.expected.x) << c.window.x << "," << c.window.y;
    EXPECT_FLOAT_EQ(p.y, c.expected.y) << c.window.x << "," << c.window.y;
  }
}

TEST(PointerMapping, TouchesAreFractionsOfTheDrawable) {
  EXPECT_EQ(TouchToDrawable({0.5f, 0.25f}, 1080, 1920), (Vector2{540, 480}));
  // 1.2 * 1080 = 1296 is cut to 1080 and -0.1 * 1920 = -192 is raised to 0.
  EXPECT_EQ(TouchToDrawable({1.2f, -0.1f}, 1080, 1920), (Vector2{1080, 0}));
}

// One frame: the events it delivers, then what the tracker must report. `down` and `up` are edges
// belonging to this frame alone, while `held` is the state after its last event.
struct Step {
  std::function<void(PointerTracker&)> events;
  bool down, held, up;
  Vector2 position;
};

struct TrackerCase {
  const char* name;
  std::vector<Step> frames;
};

// Three distinct points, so a wrong position in a failure tells which event moved the pointer.
const Vector2 A{10, 20}, B{30, 40}, C{50, 60};

std::vector<TrackerCase> Cases() {
  return {
      {"MousePressHoldRelease",
       {{[](PointerTracker& t) { t.MouseDown(A); }, true, true, false, A},
        {[](PointerTracker& t) { t.MouseMove(B); }, false, true, false, B},
        {[](PointerTracker& t) { t.MouseUp(C); }, false, false, true, C},
        {[](PointerTracker&) {}, false, false, false, C}}},
      {"TapWithinOneFrame",
       {{[](PointerTracker& t) {
           // Both edges must survive although the pointer is already free at the frame's end;
           // comparing `held` between frames would lose this tap.
           t.MouseDown(A);
           t.MouseUp(A);
         },
         true, false, true, A}}},
      {"FingerWhileMouseHeldIsIgnored",
       {{[](PointerTracker& t) {
           // The mouse owns the pointer, so neither finger 7's touch at B nor its lift in the next
           // frame may move or release it.
           t.MouseDown(A);
           t.FingerDown(7, B);
         },
         true, true, false, A},
        {[](PointerTracker& t) { t.FingerUp(7, B); }, false, true, false, A}}},
      {"OnlyTheFirstFingerCounts",
       {{[](PointerTracker& t) {
           t.FingerDown(1, A);
           t.FingerDown(2, B);
         },
         true, true, false, A},
        {[](PointerTracker& t) {
           // The second finger's move and lift leave the pointer held at A. Only finger 1's lift
           // ends the press, and the release takes that event's position, B.
           t.FingerMove(2, C);
           t.FingerUp(2, C);
         },
         false, true, false, A},
        {[](PointerTracker& t) { t.FingerUp(1, B); }, false, false, true, B}}},
      {"MouseCannotMoveAFingersPointer",
       {{[](PointerTracker& t) { t.FingerDown(3, A); }, true, true, false, A},
        {[](PointerTracker& t) {
           // A mouse button release must not end a press that a finger owns.
           t.MouseMove(C);
           t.MouseUp(C);
         },
         false, true, false, A}}},
      {"HoverMovesTheFreePointer", {{[](PointerTracker& t) { t.MouseMove(B); }, false, false, false, B}}},
      {"FocusLossReleases",
       {{[](PointerTracker& t) { t.FingerDown(4, A); }, true, true, false, A},
        {[](PointerTracker& t) { t.Cancel(); }, false, false, true, A},
        {[](PointerTracker& t) { t.FingerUp(4, B); }, false, false, false, A}}},
  };
}

TEST(PointerTracker, OneOwnerAtATime) {
  for (const TrackerCase& c : Cases()) {
    PointerTracker tracker;
    int frame = 0;
    for (const Step& step : c.frames) {
      // Events have to fall between BeginFrame and Fill. The press reported in frame 0 must be
      // gone in frame 1, even though the pointer is still held.
      tracker.BeginFrame();
      step.events(tracker);
      FrameInput input;
      tracker.Fill(input);
      EXPECT_EQ(input.pointerWentDown, step.down) << c.name << " frame " << frame;
      EXPECT_EQ(input.pointerHeld, step.held) << c.name << " frame " << frame;
      EXPECT_EQ(input.pointerWentUp, step.up) << c.name << " frame " << frame;
      EXPECT_EQ(input.pointerPosition, step.position) << c.name << " frame " << frame;
      ++frame;
    }
  }
}

}  // namespace

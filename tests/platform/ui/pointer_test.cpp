// The pointer turned into button clicks and joystick axes by the UI system.
#include "UiFixture.h"

#include "platform/core/Registry.h"

#include <cmath>
#include <string>
#include <vector>

// Feeds made-up pointer input to a real engine, one frame per Press, Hold or Release, and checks
// how buttons, joystick and layout respond. Each test builds its elements on a canvas, drives the
// pointer, then reads the recorder's calls, the stick's axes or the log. Pointer positions are
// screen pixels with y down, while element positions are canvas units with y up; on the default
// screen one unit is one pixel. Buttons name their actions by string, so the recorder's methods
// are registered here.
REGISTER_COMPONENT(ClickRecorder);
REGISTER_ACTION(ClickRecorder, First);
REGISTER_ACTION(ClickRecorder, Second);
REGISTER_ACTION(ClickRecorder, Fail);

namespace {

// The screen is the 1080x1920 reference: the canvas centre is pixel (540, 960).
constexpr Vector2 kCentre{540, 960};

class PointerTest : public UiTest {
 protected:
  GameObject* canvas = nullptr;
  ClickRecorder* recorder = nullptr;

  // The engine is a member of the base fixture and so already exists here. Each test gets its own
  // engine, canvas and empty recorder.
  void SetUp() override {
    canvas = &MakeCanvas();
    recorder = &GameObject::Create("Recorder").AddComponent<ClickRecorder>();
  }

  // The default rectangle reaches 100 pixels left and right and 50 up and down from its centre;
  // the offsets in the tests are chosen around these edges. The button starts with one action on
  // the shared recorder, and tests append more behind it.
  Button& MakeButton(GameObject& parent, std::string name, Vector2 position = {0, 0}, Vector2 size = {200, 100},
                     const char* action = "First") {
    GameObject& go = MakeElement(parent, std::move(name), position, size);
    go.AddComponent<Image>();
    Button& button = go.AddComponent<Button>();
    button.onClick.push_back(ActionRef{Ref<Component>(recorder), action});
    return button;
  }
};

TEST_F(PointerTest, PressAndReleaseInsideClicksOnce) {
  Button& button = MakeButton(*canvas, "Play");
  Press(kCentre);
  EXPECT_TRUE(button.pressed);
  EXPECT_TRUE(recorder->calls.empty());
  Hold(kCentre + Vector2{50, 20});
  Release(kCentre + Vector2{90, 40});  // still inside the 200x100 rectangle
  EXPECT_FALSE(button.pressed);
  EXPECT_EQ(std::vector<std::string>{"First"}, recorder->calls);
  // Further frames without pointer input must not repeat the click.
  engine.RunFrames(3);
  EXPECT_EQ(1u, recorder->calls.size());
}

TEST_F(PointerTest, ReleaseOutsideCancelsAndPressOutsideDoesNotCount) {
  Button& button = MakeButton(*canvas, "Play");
  Press(kCentre);
  // 150 is beyond the half width of 100. The press is not forgotten: coming back inside shows the
  // button as pressed again.
  Hold(kCentre + Vector2{150, 0});
  EXPECT_FALSE(button.pressed);  // shows that letting go here cancels
  Hold(kCentre + Vector2{50, 0});
  EXPECT_TRUE(button.pressed);
  Release(kCentre + Vector2{150, 0});
  EXPECT_FALSE(button.pressed);
  // The reverse case: the press starts outside, so letting go over the button is no click.
  Press(kCentre + Vector2{150, 0});
  EXPECT_FALSE(button.pressed);
  Release(kCentre);
  EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(PointerTest, ActionsRunInListOrder) {
  Button& button = MakeButton(*canvas, "Play");
  // Joins the "First" that MakeButton added. The same action may be listed twice and then runs
  // twice.
  button.onClick.push_back(ActionRef{Ref<Component>(recorder), "Second"});
  button.onClick.push_back(ActionRef{Ref<Component>(recorder), "First"});
  Tap(kCentre);
  EXPECT_EQ((std::vector<std::string>{"First", "Second", "First"}), recorder->calls);
}

// A failing action is logged against its owner and the button's other actions still run;
// the strict test engine then rethrows at the end of the frame.
TEST_F(PointerTest, AFailingActionNamesItsOwnerAndTheNextActionStillRuns) {
  struct Case {
    const char* what;
    bool targetGone;
    const char* line;
  } cases[] = {
      {"the action throws", false,
       "Exception in button action Fail of ClickRecorder on 'Failing': the menu's target is gone"},
      {"the target is gone", true,
       "Exception in button action Fail of Button on 'Play': Missing reference: the target of action 'Fail' "
       "(ClickRecorder on 'Failing') has been destroyed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClickRecorder& failing = GameObject::Create("Failing").AddComponent<ClickRecorder>();
    Button& button = MakeButton(*canvas, "Play");
    // Replaces the recorder's action with the failing one at the front, so that "Second" can only
    // run if the list continues after a failure.
    button.onClick.front() = ActionRef{Ref<Component>(failing), "Fail"};
    button.onClick.push_back(ActionRef{Ref<Component>(recorder), "Second"});
    if (c.targetGone) {
      Destroy(failing.gameObject);
      // A frame completes the destruction, so the button finds its target gone when it is clicked.
      engine.Frame(1.0f / 60);
    }
    recorder->calls.clear();
    Debug::ClearCapture();
    Press(kCentre);
    // The press passes quietly, as actions run on release; that frame finishes its work and then
    // throws.
    EXPECT_THROW(Release(kCentre), std::runtime_error);
    EXPECT_EQ(std::vector<std::string>{"Second"}, recorder->calls);
    ASSERT_FALSE(Debug::Captured().empty());
    // With the target alive the line blames the target; once it is gone the line blames the
    // button, and the message still says what the target was.
    EXPECT_EQ(Debug::Captured().front(), c.line);
    Destroy(button.gameObject);
    // In the other case the object was destroyed above, and the reference to it must not be used
    // again. Clearing both keeps the next case from tapping an old button at the same spot.
    if (!c.targetGone) Destroy(failing.gameObject);
    engine.Frame(1.0f / 60);
  }
}

TEST_F(PointerTest, InactiveDisabledAndHiddenButtonsIgnoreThePointer) {
  struct Case {
    const char* what;
    // Lambdas without captures convert to this plain function pointer, so each row can carry its
    // own way of putting the button out of action.
    void (*breakIt)(Button&, GameObject& canvas);
  } cases[] = {
      {"object inactive", [](Button& b, GameObject&) { b.gameObject.SetActive(false); }},
      {"component disabled", [](Button& b, GameObject&) { b.SetEnabled(false); }},
      {"not interactable", [](Button& b, GameObject&) { b.interactable = false; }},
      {"canvas disabled", [](Button&, GameObject& c) { c.GetComponent<Canvas>()->SetEnabled(false); }},
      {"canvas inactive", [](Button&, GameObject& c) { c.SetActive(false); }},
      {"zero size", [](Button& b, GameObject&) { b.GetComponent<RectTransform>()->sizeDelta = {0, 0}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject& localCanvas = MakeCanvas();
    Button& button = MakeButton(localCanvas, c.what);
    c.breakIt(button, localCanvas);
    Tap(kCentre);
    EXPECT_FALSE(button.pressed);
    EXPECT_TRUE(recorder->calls.empty());
    // Each case has its own canvas, removed with a frame to finish it, so a disabled canvas or
    // button cannot affect the next tap.
    Destroy(localCanvas);
    engine.RunFrames(1);
  }
}

TEST_F(PointerTest, TopmostButtonTakesTheTap) {
  Button& lower = MakeButton(*canvas, "Lower", {0, 0}, {200, 100}, "First");
  Button& upper = MakeButton(*canvas, "Upper", {50, 0}, {200, 100}, "Second");
  Tap(kCentre);  // both cover the centre: the later sibling is on top
  EXPECT_EQ(std::vector<std::string>{"Second"}, recorder->calls);
  // The upper button is shifted by 50 and so covers -50 to 150 across, while the lower covers -100
  // to 100. At -90 only the lower one is hit.
  Tap(kCentre - Vector2{90, 0});  // only the lower one is there
  EXPECT_EQ((std::vector<std::string>{"Second", "First"}), recorder->calls);

  // Moving the upper one first among the siblings puts it underneath.
  recorder->calls.clear();
  upper.transform.SetSiblingIndex(0);
  Tap(kCentre);
  EXPECT_EQ(std::vector<std::string>{"First"}, recorder->calls);
  (void)lower;
}

TEST_F(PointerTest, HigherSortingOrderBeatsLaterCanvases) {
  GameObject& overlay = MakeCanvas(5);
  MakeButton(overlay, "Overlay", {0, 0}, {200, 100}, "Second");
  GameObject& later = MakeCanvas(0);
  MakeButton(later, "Later", {0, 0}, {200, 100}, "First");
  Tap(kCentre);
  EXPECT_EQ(std::vector<std::string>{"Second"}, recorder->calls);
  // Now below the 0 of the later canvas, so the same tap goes the other way. The order is read
  // from the live value, not fixed when the canvas was made.
  overlay.GetComponent<Canvas>()->sortingOrder = -1;
  Tap(kCentre);
  EXPECT_EQ((std::vector<std::string>{"Second", "First"}), recorder->calls);
}

TEST_F(PointerTest, ChildButtonIsAboveItsParentButton) {
  Button& parent = MakeButton(*canvas, "Parent", {0, 0}, {400, 400}, "First");
  MakeButton(parent.gameObject, "Child", {0, 0}, {100, 100}, "Second");
  // The child covers 50 pixels each way and takes this tap alone: the click is not passed on to
  // the parent. The next tap, at 150, is outside the child but within the parent's 200.
  Tap(kCentre);
  Tap(kCentre + Vector2{150, 150});
  EXPECT_EQ((std::vector<std::string>{"Second", "First"}), recorder->calls);
}

TEST_F(PointerTest, ButtonDisabledWhileHeldDoesNotClick) {
  Button& button = MakeButton(*canvas, "Play");
  Press(kCentre);
  // Deactivated between press and release, so the release finds a button that was pressed but may
  // no longer click.
  button.gameObject.SetActive(false);
  Release(kCentre);
  EXPECT_FALSE(button.pressed);
  EXPECT_TRUE(recorder->calls.empty());
}

class JoystickTest : public UiTest {
 protected:
  Joystick* stick = nullptr;
  void SetUp() override {
    GameObject& canvas = MakeCanvas();
    // Stretched over the whole canvas, so a press anywhere on it can start a drag unless something
    // above takes it.
    stick = &MakeStretched(canvas, "Joystick").AddComponent<Joystick>();
    stick->radius = 160;
  }
  void ExpectAxes(Vector2 expected) {
    EXPECT_NEAR(expected.x, stick->Horizontal(), 1e-4f);
    EXPECT_NEAR(expected.y, stick->Vertical(), 1e-4f);
  }
};

TEST_F(JoystickTest, AxesFollowTheDragWithinTheRadius) {
  // The drag {400, 400} is about 566 pixels long and is shortened to the radius with its direction
  // kept, giving 0.707 on each axis. Down on the screen is negative on the vertical axis.
  const float d = std::sqrt(0.5f);
  struct Case {
    const char* what;
    Vector2 offset;  // pixels from the press, screen y down
    Vector2 axes;
  } cases[] = {
      {"full right", {160, 0}, {1, 0}},
      {"half-way right", {80, 0}, {0.5f, 0}},
      {"up is positive", {0, -80}, {0, 0.5f}},
      {"beyond the radius is clamped", {400, 0}, {1, 0}},
      {"diagonal beyond the radius stays on the circle", {400, 400}, {d, -d}},
      {"no movement", {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Vector2 start{300, 1500};
    Press(start);
    EXPECT_TRUE(stick->Dragging());
    // The axes are the offset divided by the radius of 160, with y turned over: 80 right gives
    // 0.5, and 80 up, which is -80 on the screen, gives +0.5.
    Hold(start + c.offset);
    ExpectAxes(c.axes);
    // The base stays where the press landed, however far the drag goes.
    EXPECT_EQ(start, stick->BaseScreenPosition());
    Release(start + c.offset);
    EXPECT_FALSE(stick->Dragging());
    ExpectAxes({0, 0});
  }
}

TEST_F(JoystickTest, RadiusScalesWithTheCanvasOnASmallerScreen) {
  engine.SetScreenSize(540, 960);  // half the reference: 160 units are 80 pixels
  Press({200, 700});
  // 40 pixels out of 80 gives 0.5. Full deflection comes at 200 + 80 = 280, where the knob then
  // stays.
  Hold({240, 700});
  ExpectAxes({0.5f, 0});
  Hold({280, 700});
  ExpectAxes({1, 0});
  EXPECT_NEAR(280, stick->KnobScreenPosition().x, 1e-3f);
  Hold({400, 700});
  EXPECT_NEAR(280, stick->KnobScreenPosition().x, 1e-3f);  // the knob stops at the rim
}

TEST_F(JoystickTest, DeadZoneKeepsSmallMovesAtRest) {
  stick->deadZone = 0.2f;
  Press(kCentre);
  Hold(kCentre + Vector2{16, 0});  // 0.1 of the radius
  ExpectAxes({0, 0});
  Hold(kCentre + Vector2{80, 0});
  // Outside the dead zone the value is not stretched to start from zero: 80 of 160 still reads
  // 0.5.
  ExpectAxes({0.5f, 0});
}

TEST_F(JoystickTest, ButtonAboveTheJoystickTakesThePress) {
  auto& recorder = GameObject::Create("Recorder").AddComponent<ClickRecorder>();
  GameObject& canvas = stick->transform.Parent()->gameObject;
  // Added after the joystick, so it is the later sibling and lies on top.
  GameObject& pause = MakeElement(canvas, "Pause", {0, 0}, {200, 200});
  pause.AddComponent<Button>().onClick.push_back(ActionRef{Ref<Component>(recorder), "First"});
  Press(kCentre);
  EXPECT_FALSE(stick->Dragging());
  // The press belongs to the button until release. Dragging 160 pixels away, past its half width
  // of 100, does not hand it to the joystick.
  Hold(kCentre + Vector2{160, 0});
  ExpectAxes({0, 0});
  Release(kCentre);
  EXPECT_EQ(std::vector<std::string>{"First"}, recorder.calls);
  // Outside the button the joystick takes it.
  Press(kCentre + Vector2{0, 400});
  EXPECT_TRUE(stick->Dragging());
}

TEST_F(JoystickTest, DisablingEndsTheDrag) {
  Press(kCentre);
  Hold(kCentre + Vector2{160, 0});
  ExpectAxes({1, 0});
  stick->gameObject.SetActive(false);
  // No frame runs in between: deactivating must reset the axes at once.
  ExpectAxes({0, 0});
  EXPECT_FALSE(stick->Dragging());
  stick->gameObject.SetActive(true);
  Hold(kCentre + Vector2{160, 0});
  EXPECT_FALSE(stick->Dragging());  // a new drag needs a new press
}

TEST_F(UiTest, ScreenRectWalksUpNestedElementsOnASmallScreen) {
  engine.SetScreenSize(540, 960);
  GameObject& canvas = MakeCanvas();
  GameObject& bar = MakeElement(canvas, "TopBar", {0, 0}, {0, 400});
  RectTransform& barRect = *bar.GetComponent<RectTransform>();
  barRect.anchorMin = {0, 1};
  barRect.anchorMax = {1, 1};
  barRect.pivot = {0.5f, 1};
  GameObject& label = MakeElement(bar, "Level", {20, 20}, {100, 50});
  RectTransform& labelRect = *label.GetComponent<RectTransform>();
  labelRect.anchorMin = labelRect.anchorMax = labelRect.pivot = {0, 0};

  EXPECT_EQ((Rect{0, 0, 540, 200}), UiLayout::ScreenRect(barRect));
  // The scale is 0.5, so the label is 50x25 and sits 10 pixels in from the bar's lower left
  // corner. With the bar's bottom at 200, its top is 200 - 10 - 25 = 165.
  EXPECT_EQ((Rect{10, 165, 50, 25}), UiLayout::ScreenRect(labelRect));
  EXPECT_EQ(&*canvas.GetComponent<Canvas>(), UiLayout::CanvasOf(labelRect));

  // A wide window keeps the portrait column in the middle of the screen.
  engine.SetScreenSize(1920, 1080);
  // The scale is the smaller of 1920/1080 and 1080/1920, which is 0.5625. The column is 1080 ×
  // 0.5625 = 607.5 wide, leaving (1920 - 607.5) / 2 = 656.25 on each side, and the bar is 400 ×
  // 0.5625 = 225 high.
  Rect wide = UiLayout::ScreenRect(barRect);
  EXPECT_FLOAT_EQ(656.25f, wide.x);
  EXPECT_FLOAT_EQ(607.5f, wide.width);
  EXPECT_FLOAT_EQ(225, wide.height);
}

TEST_F(UiTest, GuiLabelsAreQueuedForTheGuiPass) {
  // Counting from the current size keeps the test independent of labels already in the queue.
  std::size_t before = engine.Gui().labels.size();
  GUIStyle style;
  style.fontSize = 30;
  GUI::Label(Rect{10, 10, 300, 40}, "FPS: 60", style);
  ASSERT_EQ(before + 1, engine.Gui().labels.size());
  EXPECT_EQ("FPS: 60", engine.Gui().labels.back().text);
  EXPECT_EQ(30, engine.Gui().labels.back().style.fontSize);
}

}  // namespace

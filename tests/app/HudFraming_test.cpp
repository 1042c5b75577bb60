// The HUD stays over the world and the world keeps out from under it: every shipped level
// played by the autopilot at four screen shapes and on a phone with a notch and a home bar,
// checked from the frame's render list (its view and world labels) and the canvas
// rectangles, not from pixels. No world label that would be drawn lies over a HUD element or an open panel; no
// world is drawn under the HUD's top band; the head, the key and the robbers are framed below it.
#include "TestEngine.h"
#include "app/LevelRun.h"
#include "app/FrameLoop.h"
#include "bot/Autopilot.h"
#include "finish/Robber.h"
#include "flow/LevelSystem.h"
#include "level/Gate.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FrameOutput.h"
#include "platform/render/CameraView.h"
#include "platform/render/RenderList.h"
#include "platform/render/Render.h"
#include "platform/services/Services.h"
#include "platform/ui/UI.h"
#include "snake/Snake.h"
#include "snake/SnakePartEntity.h"
#include "ui/HudFraming.h"
#include "ui/IMenu.h"
#include "ui/FailMenu.h"
#include "ui/PauseMenu.h"
#include "ui/RestartConfirm.h"
#include "ui/WinMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Shape {
  const char* name;
  int width, height;
  ScreenInsets insets;
};

const Shape kShapes[] = {
    {"540x960", 540, 960, {}},
    {"1080x2400", 1080, 2400, {}},
    {"1536x2048", 1536, 2048, {}},
    {"1920x1080", 1920, 1080, {}},
    {"1080x2400 notch", 1080, 2400, {132, 0, 96, 0}},
};

const char* const kHudElements[] = {"DiamondCounter", "LevelPill", "restartButton", "pauseButton", "Progressbar",
                                    "NextLevelBadge"};
const char* const kPanels[] = {"WinMenu", "FailMenu", "PauseMenu", "RestartConfirm"};

using levelrun::Find;

bool Overlap(const Rect& a, const Rect& b) {
  return a.width > 0 && a.height > 0 && a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
         b.y < a.y + a.height;
}

/// What was seen wrong in one run (empty: nothing), and what was checked at all.
struct Findings {
  std::vector<std::string> faults;
  long long keyUnderBandSince = -1;  // the frame the key came out under the band, until the arrow shows
  int labelChecks = 0, keyReveals = 0, keyChecks = 0, keyDrawn = 0, robberChecks = 0, headChecks = 0;
  int popupChecks = 0, handChecks = 0, finishDigitChecks = 0;
  void Add(long long frame, const std::string& what) {
    if (faults.size() < 5) faults.push_back("frame " + std::to_string(frame) + ": " + what);
  }
};

/// Pixels (y down) of a world point through the list's view, or nothing behind the eye.
std::optional<Vector2> OnScreen(const RenderView& view, Vector3 world) {
  const Vector4 clip = view.viewProj * Vector4(world, 1);
  if (clip.w <= 1e-4f) return std::nullopt;
  return Vector2{(clip.x / clip.w + 1) * 0.5f * static_cast<float>(view.width),
                 (1 - clip.y / clip.w) * 0.5f * static_cast<float>(view.height)};
}

/// The screen rectangle of a listed world label's whole box.
Rect OnScreen(const RenderView& view, const WorldLabel& label) {
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  const Rect& b = label.box;
  for (Vector2 c : {Vector2{b.x, b.y}, Vector2{b.x + b.width, b.y}, Vector2{b.x, b.y + b.height},
                    Vector2{b.x + b.width, b.y + b.height}}) {
    const auto p = OnScreen(view, Vector3(label.toWorld * Vector4(c.x, -c.y, 0, 1)));
    if (!p) return {};
    x0 = std::min(x0, p->x), x1 = std::max(x1, p->x), y0 = std::min(y0, p->y), y1 = std::max(y1, p->y);
  }
  return Rect{x0, y0, x1 - x0, y1 - y0};
}

/// `list`: the frame's render list, or none on a frame that checks only where things are
/// framed: the view is then the main camera's, as the list would have taken it.
void CheckFrame(const RenderList* list, long long frame, const Shape& shape, bool& keyWasShown, Findings& out) {
  const HudFraming* framing = FindObjectOfType<HudFraming>();
  RenderView cameraOnly;
  if (!list) {
    const Camera* camera = Camera::Main();
    if (!camera) return;
    const CameraView v = CameraView::Of(camera, shape.width, shape.height);
    cameraOnly.fromCamera = true;
    cameraOnly.viewProj = v.viewProj;
    cameraOnly.width = v.width;
    cameraOnly.height = v.height;
    cameraOnly.worldTop = v.worldTop;
  }
  const RenderView& view = list ? list->view : cameraOnly;
  static const std::vector<WorldLabel> kNoLabels;
  const std::vector<WorldLabel>& labels = list ? list->labels : kNoLabels;
  if (!view.fromCamera || !framing) return;
  EXPECT_EQ(view.width, shape.width);
  EXPECT_EQ(view.height, shape.height);
  const float band = framing->BandBottom();
  const Rect screen{0, 0, static_cast<float>(shape.width), static_cast<float>(shape.height)};

  // What lies over the world now: the HUD's elements while the HUD shows, open panels.
  std::vector<std::pair<std::string, Rect>> over;
  GameObject* hud = Find("InGameUI");
  const bool hudShown = hud && hud->ActiveInHierarchy();
  if (hudShown)
    for (const char* name : kHudElements)
      if (GameObject* o = Find(name); o && o->ActiveInHierarchy())
        over.emplace_back(name, UiLayout::ScreenRect(*o->GetComponent<RectTransform>()));
  // The band's backing lies over the world while the HUD shows, at every stage. It
  // reaches from the screen's top edge, across its whole width, down to the band's foot.
  GameObject* backingObject = Find("TopBand");
  if (backingObject && backingObject->ActiveInHierarchy() != hudShown)
    out.Add(frame, hudShown ? "no backing under the HUD band" : "the band's backing stays with the HUD hidden");
  if (GameObject* o = backingObject; o && o->ActiveInHierarchy()) {
    const Rect backing = UiLayout::ScreenRect(*o->GetComponent<RectTransform>());
    over.emplace_back("TopBand", backing);
    if (std::abs(backing.x) > 0.5f || std::abs(backing.y) > 0.5f || std::abs(backing.width - screen.width) > 0.5f ||
        std::abs(backing.y + backing.height - band) > 0.5f)
      out.Add(frame, "the band's backing covers " + std::to_string(int(backing.x)) + "," + std::to_string(int(backing.y)) +
                         " " + std::to_string(int(backing.width)) + "x" + std::to_string(int(backing.height)));
  } else if (!backingObject) {
    out.Add(frame, "no backing under the HUD band");
  }
  for (const char* name : kPanels)
    if (GameObject* o = Find(name)) {
      bool open = false;
      for (const auto& c : o->Components())
        if (auto* menu = dynamic_cast<IMenu*>(c.get())) open = menu->IsOpened();
      if (open) over.emplace_back(name, UiLayout::ScreenRect(*o->GetComponent<RectTransform>()));
    }

  for (const WorldLabel& label : labels) {
    const Rect box = OnScreen(view, label);
    if (!Overlap(box, screen) || label.text.empty()) continue;
    ++out.labelChecks;
    for (const auto& [name, rect] : over)
      if (Overlap(box, rect)) out.Add(frame, "the world label \"" + label.text + "\" is drawn over " + name);
  }

  // No world is drawn under the band: what the camera would put there (the far distance,
  // a key come out on its timer) stays behind the backing. With the HUD hidden behind a
  // panel the world fills the strip, in the same framing.
  if (!hudShown && view.worldTop != 0)
    out.Add(frame, "the world is left out of the top strip with no HUD over it");
  if (hudShown && view.worldTop + 0.5f < band)
    out.Add(frame, "the world is drawn from row " + std::to_string(int(view.worldTop)) + ", under the HUD band (to " +
                       std::to_string(int(band)) + ")");

  // True when the point is framed under the band; counts the points seen on the screen.
  auto under = [&](Vector3 at, int& checks) {
    const auto p = OnScreen(view, at);
    if (!p || p->x < 0 || p->x > shape.width || p->y < 0 || p->y > shape.height) return false;
    ++checks;
    return p->y < band;
  };
  auto below = [&](Vector3 at, const char* what, int& checks) {
    if (under(at, checks)) out.Add(frame, std::string(what) + " framed under the HUD band (to " + std::to_string(int(band)) + ")");
  };
  if (Snake* snake = FindObjectOfType<Snake>(); snake && snake->gameObject.ActiveInHierarchy())
    below(snake->GetMainPart().transform.Position(), "the head", out.headChecks);
  // The key where it first shows: that is where the player's eye must find it.
  if (FindObjectOfType<Gate>(true)) {
    GameObject* key = Find("Key");
    const bool shown = key && key->ActiveInHierarchy();
    // Where the level's time brings the key out above the framed picture, the arrow at
    // the band's lower edge points up at it, as it does for a key off the screen.
    if (shown && !keyWasShown) {
      ++out.keyReveals;
      if (under(key->transform.Position(), out.keyChecks)) out.keyUnderBandSince = frame;
    }
    // The arrow takes its aim in the frame after the key comes out.
    if (out.keyUnderBandSince >= 0) {
      GameObject* arrow = Find("OffscreenArrow");
      if (arrow && arrow->ActiveInHierarchy()) {
        out.keyUnderBandSince = -1;
      } else if (frame - out.keyUnderBandSince >= 2) {
        out.Add(frame, "the key shows under the HUD band and nothing points at it");
        out.keyUnderBandSince = -1;
      }
    }
    keyWasShown = shown;
    // Every frame it lies shown under the HUD: where it is drawn at all, it is below the band.
    if (shown && hudShown) {
      const auto p = OnScreen(view, key->transform.Position());
      if (p && p->x >= 0 && p->x <= shape.width && p->y >= view.worldTop && p->y <= shape.height) {
        ++out.keyDrawn;
        if (p->y < band) out.Add(frame, "the key is drawn under the HUD band (to " + std::to_string(int(band)) + ")");
      }
    }
  }
  // A pop-up ("+2") never lies on the head's digit: the two would read as one number.
  if (Snake* snake = FindObjectOfType<Snake>(); snake && !snake->SnakeParts().empty()) {
    const Text* headText = snake->GetMainPart().gameObject.GetComponentInChildren<Text>();
    const std::uint64_t headKey = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(headText));
    const WorldLabel* head = nullptr;
    for (const WorldLabel& label : labels)
      if (label.key == headKey) head = &label;
    // At the finish the head's digit is what every shot spends: nothing of the HUD hides it.
    if (GameObject* hand = Find("TutorHand");
        list && hand && hand->ActiveInHierarchy() && headText && headText->IsActiveAndEnabled() && !headText->text.empty()) {
      ++out.finishDigitChecks;
      if (!head) out.Add(frame, "the head's digit is left out at the finish");
    }
    if (head) {
      const Rect headBox = OnScreen(view, *head);
      for (const WorldLabel& label : labels) {
        if (label.text.empty() || label.text[0] != '+') continue;
        ++out.popupChecks;
        if (Overlap(OnScreen(view, label), headBox))
          out.Add(frame, "the pop-up \"" + label.text + "\" lies on the head's \"" + head->text + "\"");
      }
    }
  }
  // The finish's hand, at the top of its pulse, stays off the words that say to tap.
  if (GameObject* hand = Find("TutorHand"); hand && hand->ActiveInHierarchy())
    if (GameObject* words = Find("TapHintText"); words && words->ActiveInHierarchy()) {
      Rect h = UiLayout::ScreenRect(*hand->GetComponent<RectTransform>());
      const float grow = h.height * 0.35f / 2;
      h = Rect{h.x - grow, h.y - grow, h.width + 2 * grow, h.height + 2 * grow};
      ++out.handChecks;
      if (Overlap(h, UiLayout::ScreenRect(*words->GetComponent<RectTransform>())))
        out.Add(frame, "the tap hand lies on \"" + words->GetComponent<Text>()->text + "\"");
    }
  // A robber's feet and the top of its head (it stands about 1.8 units tall).
  for (Robber* robber : FindObjectsOfType<Robber>()) {
    below(robber->transform.Position(), "a robber's feet", out.robberChecks);
    below(robber->transform.Position() + Vector3{0, 1.8f, 0}, "a robber's head", out.robberChecks);
  }
}

Findings PlayAt(const std::string& scene, int level, const Shape& shape) {
  EngineConfig config = StrictEngineConfig(1);
  config.strict = false;  // a level's own faults are other tests' business
  Engine engine(config);
  engine.SetScreenSize(shape.width, shape.height);
  engine.SetSafeInsets(shape.insets);
  levelrun::Enter(engine, scene, level);
  Autopilot bot(2);
  Findings findings;
  bool keyWasShown = false;
  bool robbersCame = false;
  for (long long frame = 0; frame < 60 * 150; ++frame) {
    // The labels are read every third frame; where things are framed, also on every frame
    // until the key has come out (to catch the frame it does) and while the arrow is due.
    // Building the list only for the frames that read it keeps the run cheap.
    const bool labelFrame = frame % 3 == 0;
    const bool framingFrame = labelFrame || !keyWasShown || findings.keyUnderBandSince >= 0;
    engine.SetRenderListWanted(labelFrame);
    const FrameOutput& output = engine.Frame(1.0f / 60.0f, bot.Next(frame, FrameInput{}));
    if (framingFrame) CheckFrame(labelFrame ? &output.render : nullptr, frame, shape, keyWasShown, findings);
    const bool robbers = !FindObjectsOfType<Robber>().empty();
    robbersCame = robbersCame || robbers;
    if (robbersCame && !robbers) break;  // the shoot-out is over
  }
  return findings;
}

class HudOverTheWorld : public ::testing::TestWithParam<int> {};

TEST_P(HudOverTheWorld, NothingThatMattersIsFramedUnderTheHud) {
  const int level = GetParam();
  const std::string scene = "Level" + std::to_string(level);
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const Findings f = PlayAt(scene, level, shape);
    std::ostringstream faults;
    for (const std::string& line : f.faults) faults << "\n  " << line;
    EXPECT_TRUE(f.faults.empty()) << faults.str();
    // The run got to every stage the checks are about.
    EXPECT_GT(f.labelChecks, 100);
    EXPECT_GT(f.headChecks, 100);
    EXPECT_EQ(f.keyReveals, 1) << "the key was seen coming out once";
    EXPECT_GT(f.keyDrawn, 0) << "the key was seen on the screen before it was taken";
    EXPECT_GT(f.robberChecks, 0);
    EXPECT_GT(f.popupChecks, 10) << "pop-ups were seen beside the head";
    EXPECT_GT(f.handChecks, 10) << "the tap hand and its words were seen at the finish";
    EXPECT_GT(f.finishDigitChecks, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, HudOverTheWorld, ::testing::Range(1, 16),
                         [](const ::testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });

}  // namespace

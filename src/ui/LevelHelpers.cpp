#include "ui/LevelHelpers.h"

#include "flow/GameMonitor.h"
#include "level/Gate.h"
#include "level/GateKey.h"
#include "movement/HeadSnakeMovement.h"
#include "persistence/PrefsWrapper.h"
#include "platform/base/ScratchList.h"
#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/core/Input.h"
#include "platform/core/Time.h"
#include "platform/motion/Spline.h"
#include "platform/render/CameraView.h"
#include "platform/render/Render.h"
#include "platform/services/Services.h"
#include "platform/ui/UI.h"
#include "snake/Snake.h"
#include "snake/SnakePartEntity.h"
#include "ui/InGameUI.h"
#include "ui/UIcontroller.h"

#include <algorithm>
#include <cmath>

namespace {
bool Playing() {
  GameMonitor* monitor = GameMonitor::InstanceOrNull();
  return monitor && !monitor->IsGameEnded() && !monitor->IsOnPause();
}
}  // namespace

// [SECTION] steer hint ---------------------------------------------------------------------

void SteerHint::Fields(FieldVisitor& v) {
  v("_hint", _hint);
  v("_hand", _hand);
  v("onLevel", onLevel);
  v("swing", swing);
  v("period", period);
}

bool SteerHint::Shown() const { return _hint && _hint->ActiveSelf(); }

void SteerHint::Update() {
  if (!_hint) return;
  const HeadSnakeMovement* movement = FindObjectOfType<HeadSnakeMovement>();
  const bool show = movement && movement->Ineractable() && !movement->IsRunning() && Playing() &&
                    PrefsWrapper::Level() == onLevel;
  if (_hint->ActiveSelf() != show) _hint->SetActive(show);
  if (!show || !_hand) return;
  if (!_handXTaken) {
    _handX = _hand->anchoredPosition.x;
    _handXTaken = true;
  }
  // Real time: the hint moves the same whatever the clock of the level does.
  const float t = static_cast<float>(Time::UnscaledTime());
  _hand->anchoredPosition.x = _handX + swing * std::sin(6.2831853f * t / std::max(period, 0.1f));
}

// [SECTION] off-screen pointer -------------------------------------------------------------

void OffscreenPointer::Fields(FieldVisitor& v) {
  v("_arrow", _arrow);
  v("margin", margin);
  v("topInset", topInset);
}

Vector2 OffscreenPointer::ToScreen(const Camera& camera, Vector3 world, float w, float h, bool& inFront) {
  const Vector3 p = glm::conjugate(camera.transform.Rotation()) * (world - camera.transform.Position());
  inFront = p.z > 0.01f;
  const float tanHalf = std::tan(glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f)) / 2);
  const float aspect = h > 0 ? w / h : 1;
  // Behind the camera the projection flips; the far side of the view is where it lies.
  const float z = inFront ? p.z : std::max(-p.z, 0.01f);
  // The camera's picture sits below its reserved top strip, scaled down as the renderer
  // draws it (CameraView).
  const float squeeze = h > 0 ? 1 - std::clamp(camera.reservedTop, 0.0f, h * 0.5f) / h : 1;
  const float x = squeeze * p.x / z / (tanHalf * aspect), y = squeeze * p.y / z / tanHalf + squeeze - 1;
  Vector2 screen{(x + 1) / 2 * w, (1 - y) / 2 * h};
  if (!inFront) screen = Vector2{w, h} - screen;
  return screen;
}

void OffscreenPointer::Update() {
  if (!_arrow) return;
  GameObject& arrow = _arrow->gameObject;
  auto hide = [&] {
    if (arrow.ActiveSelf()) arrow.SetActive(false);
  };
  const Camera* camera = Camera::Main();
  const Canvas* canvas = UiLayout::CanvasOf(*_arrow);
  const Snake* snake = FindObjectOfType<Snake>();
  if (!camera || !canvas || !snake || !Playing()) return hide();

  // The key while it lies shown; once it is taken, the gate until the snake is through.
  Vector3 target;
  if (const GateKey* key = FindObjectOfType<GateKey>()) {
    target = key->transform.Position();
  } else if (const Gate* gate = FindObjectOfType<Gate>(); gate && gate->IsOpened() &&
                                                        snake->transform.Position().z < gate->transform.Position().z) {
    target = gate->transform.Position();
  } else {
    return hide();
  }

  const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
  bool inFront = true;
  const Vector2 at = ToScreen(*camera, target, w, h, inFront);
  const Rect area = UiLayout::CanvasRect(*canvas);
  const float scale = canvas->ScaleFactor();
  // A target under the HUD's band is as hidden as one off the screen.
  const float top = std::max(area.y + topInset * scale, camera->reservedTop);
  const Rect inner{area.x + margin * scale, top, area.width - 2 * margin * scale, area.y + area.height - margin * scale - top};
  if (inFront && inner.Contains(at)) return hide();
  if (!arrow.ActiveSelf()) arrow.SetActive(true);

  // From the middle of the free area towards the target, stopped at its border.
  const Vector2 centre{inner.x + inner.width / 2, inner.y + inner.height / 2};
  Vector2 d = at - centre;
  if (glm::length(d) < 1e-3f) d = {0, 1};
  const float tx = std::abs(d.x) > 1e-6f ? (inner.width / 2) / std::abs(d.x) : 1e9f;
  const float ty = std::abs(d.y) > 1e-6f ? (inner.height / 2) / std::abs(d.y) : 1e9f;
  const Vector2 edge = centre + d * std::min(tx, ty);
  // Into the arrow's canvas units, from the canvas centre, y up.
  const Vector2 canvasCentre{area.x + area.width / 2, area.y + area.height / 2};
  _arrow->anchoredPosition = Vector2{edge.x - canvasCentre.x, canvasCentre.y - edge.y} / scale;
  arrow.transform.SetLocalEulerAngles({0, 0, glm::degrees(std::atan2(-d.y, d.x))});
}

// [SECTION] tap hint ------------------------------------------------------------------------

void TapHint::Fields(FieldVisitor& v) {
  v("_hand", _hand);
  v("_words", _words);
  v("gap", gap);
  v("pulse", pulse);
  v("offset", offset);
  v("margin", margin);
}

std::optional<Vector2> CanvasPointOf(const Canvas& canvas, Vector3 world, Vector2 offset) {
  const Camera* camera = Camera::Main();
  if (!camera) return std::nullopt;
  const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
  bool inFront = true;
  const Vector2 p = OffscreenPointer::ToScreen(*camera, world, w, h, inFront);
  if (!inFront) return std::nullopt;
  const Rect area = UiLayout::CanvasRect(canvas);
  const float scale = canvas.ScaleFactor();
  if (scale <= 0) return std::nullopt;
  // Canvas units from the canvas centre, y up, as centre anchors measure.
  const Vector2 centre{area.x + area.width / 2, area.y + area.height / 2};
  return Vector2{p.x - centre.x, centre.y - p.y} / scale + offset;
}

std::optional<Vector2> CanvasPointAt(const Canvas& canvas, Vector3 world, Vector2 offset, Vector2 size, float margin) {
  auto point = CanvasPointOf(canvas, world, offset);
  if (!point) return std::nullopt;
  Vector2 at = *point;
  const Rect area = UiLayout::CanvasRect(canvas);
  const float scale = canvas.ScaleFactor();
  const Vector2 half = Vector2{area.width, area.height} / (2 * scale) - size / 2.0f - Vector2{margin, margin};
  at.x = std::clamp(at.x, -std::max(half.x, 0.0f), std::max(half.x, 0.0f));
  at.y = std::clamp(at.y, -std::max(half.y, 0.0f), std::max(half.y, 0.0f));
  return at;
}

// After the frame's moves and the camera's glide, so that the hand stands by this frame's head.
void TapHint::LateUpdate() {
  if (!_hand || !_hand->gameObject.ActiveInHierarchy()) return;
  const Canvas* canvas = UiLayout::CanvasOf(*_hand);
  Snake* snake = FindObjectOfType<Snake>();
  if (!canvas || !snake || snake->SnakeParts().empty()) return;
  auto at = CanvasPointAt(*canvas, snake->GetMainPart().transform.Position(), offset, _hand->sizeDelta, margin);
  if (!at) return;
  // The words keep their place unless the head's digit, which every shot spends, stands
  // there (a wide screen frames the head low): then they go over it, and the digit stays.
  if (_words && _words->gameObject.ActiveInHierarchy()) {
    if (!_wordsRestTaken) {
      _wordsRestY = _words->anchoredPosition.y;
      _wordsRestTaken = true;
    }
    _words->anchoredPosition.y = _wordsRestY;
    const Text* digit = snake->GetMainPart().gameObject.GetComponentInChildren<Text>();
    if (const Camera* camera = Camera::Main(); digit && camera) {
      const Rect label = CameraView::Of(camera, Screen::Width(), Screen::Height()).LabelBox(*digit);
      const Rect words = UiLayout::ScreenRect(*_words);
      const float scale = canvas->ScaleFactor();
      const float clear = label.y - gap * scale;  // the lowest the words' foot may come
      if (label.width > 0 && scale > 0 && words.y < label.y + label.height && words.y + words.height > clear)
        _words->anchoredPosition.y += (words.y + words.height - clear) / scale;
    }
  }
  // Where the head stands low (a tall screen, a short one), the hand beside it would sit
  // on the words: it goes up, beside the wallet, rather than cover what it says.
  if (_words && _words->gameObject.ActiveInHierarchy()) {
    const float scale = canvas->ScaleFactor();
    const Rect area = UiLayout::CanvasRect(*canvas);
    const Rect words = UiLayout::ScreenRect(*_words);
    const float wordsTop = (area.y + area.height / 2 - words.y) / scale;  // canvas units above the centre
    const float wordsBottom = wordsTop - words.height / scale;
    const float half = _hand->sizeDelta.y * std::max(pulse, 1.0f) / 2;
    if (at->y - half < wordsTop + gap && at->y + half > wordsBottom - gap) at->y = wordsTop + gap + half;
  }
  _hand->anchoredPosition = *at;
}

// [SECTION] danger warning -----------------------------------------------------------------

void DangerWarning::Fields(FieldVisitor& v) {
  v("_label", _label);
  v("nearDistance", nearDistance);
  v("showSeconds", showSeconds);
  v("lastLevel", lastLevel);
  v("offset", offset);
  v("margin", margin);
}

void DangerWarning::Update() {
  if (!_label) return;
  GameObject& label = _label->gameObject;
  auto hide = [&] {
    _wallet = {};
    if (label.ActiveSelf()) label.SetActive(false);
  };
  Snake* snake = FindObjectOfType<Snake>();
  const HeadSnakeMovement* movement = FindObjectOfType<HeadSnakeMovement>();
  if (!Playing() || !snake || snake->SnakeParts().empty()) return hide();
  const SnakePartEntity& head = snake->GetMainPart();

  if (!_wallet) {
    if (label.ActiveSelf()) label.SetActive(false);
    const int level = PrefsWrapper::Level();
    if (level < 1 || level > lastLevel || PrefsWrapper::BiggerWarningShown()) return;
    if (!movement || !movement->IsRunning()) return;
    const Vector3 at = head.transform.Position();
    ScratchList<SnakePartEntity*> parts;
    FindObjectsOfType(*parts);
    for (SnakePartEntity* part : *parts) {
      if (part->gameObject.LayerName() != "SnakeFood" || !part->gameObject.ActiveInHierarchy() ||
          part->PartDigit() <= head.PartDigit())
        continue;
      const Vector3 d = part->transform.Position() - at;
      if (d.x * d.x + d.z * d.z > nearDistance * nearDistance) continue;
      _wallet = Ref<GameObject>(&part->gameObject);
      _left = showSeconds;
      // Stored at once: a crash or a death right after still counts it as taught.
      PrefsWrapper::SetBiggerWarningShown(true);
      label.SetActive(true);
      break;
    }
    if (!_wallet) return;
  }
  _left -= static_cast<float>(Time::UnscaledDeltaTime());
  if (_left <= 0) return hide();
  const Canvas* canvas = UiLayout::CanvasOf(*_label);
  if (!canvas) return;
  if (auto place = CanvasPointAt(*canvas, _wallet->transform.Position(), offset, _label->sizeDelta, margin))
    _label->anchoredPosition = *place;
}

// [SECTION] tap coach ----------------------------------------------------------------------

void TapCoach::Fields(FieldVisitor& v) {
  v("_hand", _hand);
  v("_text", _text);
  v("holdSeconds", holdSeconds);
  v("tapLine", tapLine);
  v("heldLine", heldLine);
}

void TapCoach::Update() {
  if (!_text || !_hand) return;
  const bool shown = _hand->ActiveInHierarchy();
  if (_text->gameObject.ActiveSelf() != shown) _text->gameObject.SetActive(shown);
  // A press that went down this frame is a tap in the making, not a held finger.
  if (Input::GetMouseButton(0) && !Input::GetMouseButtonDown(0))
    _held += static_cast<float>(Time::UnscaledDeltaTime());
  else
    _held = 0;
  const std::string& line = _held >= holdSeconds ? heldLine : tapLine;
  if (_text->text != line) _text->text = line;
}

// [SECTION] level progress -----------------------------------------------------------------

void LevelProgress::Fields(FieldVisitor& v) {
  v("step", step);
  v("interval", interval);
}

void LevelProgress::Update() {
  UIcontroller* ui = UIcontroller::InstanceOrNull();
  Snake* snake = FindObjectOfType<Snake>();
  if (!ui || !snake) return;
  if (_snake.Get() != &snake->gameObject) {
    // A new level: the HUD's reload has put the bar back to 0; measure from here.
    _snake = Ref<GameObject>(&snake->gameObject);
    _startZ = snake->transform.Position().z;
    _sent = 0;
    _wait = 0;
  }
  _wait -= Time::DeltaTime();
  if (_wait > 0) return;
  _wait = interval;

  // The end of the road is the finish; before any road is known, the gate.
  float endZ = _startZ;
  bool found = false;
  ScratchList<SplineComputer*> roads;
  FindObjectsOfType(*roads);
  for (const SplineComputer* road : *roads) {
    if (road->PointCount() == 0) continue;
    endZ = std::max(endZ, road->GetPointPosition(road->PointCount() - 1).z);
    found = true;
  }
  if (!found)
    if (const Gate* gate = FindObjectOfType<Gate>()) endZ = gate->transform.Position().z;
  if (endZ - _startZ < 1e-3f) return;
  const float progress = std::clamp((snake->GetMainPart().transform.Position().z - _startZ) / (endZ - _startZ), 0.0f, 1.0f);
  if (progress < _sent + step && !(progress >= 1 && _sent < 1)) return;
  _sent = progress;
  ui->InGameUI().SetProgressBarValue(progress);
}

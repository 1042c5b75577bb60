#include "ui/InGameUI.h"

#include "flow/GameMonitor.h"
#include "flow/RSceneManager.h"
#include "persistence/PrefsWrapper.h"
#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/services/Services.h"
#include "platform/motion/Tween.h"
#include "platform/ui/UI.h"
#include "ui/LevelHelpers.h"
#include "ui/PauseMenu.h"
#include "ui/UIcontroller.h"

#include <charconv>
#include <string>

void InGameUI::Fields(FieldVisitor& v) {
  v.Required("_levelText", _levelText);
  v.Required("_nextlevelText", _nextlevelText);
  v.Required("_diamonds", _diamonds);
  v("_tutorHandTap", _tutorHandTap);
  v("_perfectRect", _perfectRect);
  v("_perfects", _perfects);
  v.Required("_progressbar", _progressbar);
  v("_joystick", _joystick);
  v("_saveWarning", _saveWarning);
  v("_diamondFly", _diamondFly);
  v("_diamondFlyTo", _diamondFlyTo);
}

::Joystick& InGameUI::Joystick() const { return *_joystick; }
::Slider& InGameUI::Progressbar() const { return *_progressbar; }
void InGameUI::SetProgressbar(::Slider& slider) { _progressbar = Ref<::Slider>(&slider); }
void InGameUI::SetPerfects(std::vector<Prefab> templates, RectTransform& where) {
  _perfects = std::move(templates);
  _perfectRect = Ref<RectTransform>(&where);
}

// The next level is shown in 64 bits: a stored level at the top of the int range still
// gets its true successor on screen.
void InGameUI::Start() {
  _nextlevelText->text = std::to_string(static_cast<long long>(PrefsWrapper::Level()) + 1);
  _progressbar->value = 0;
  UpdateDiamondsPrefsWrapper();
  UpdaTeLevelText();
  _diamondsAtLevelStart = PrefsWrapper::Diamonds();
}

void InGameUI::UpdaTeLevelText() {
  _levelText->text = "LEVEL " + std::to_string(PrefsWrapper::Level());
  // A player whose progress is not reaching the disk must hear of it here, not only in the log.
  if (_saveWarning) {
    const std::string problem = Prefs::SaveProblem();
    _saveWarning->text = problem.empty() ? "" : "Progress not saved: " + problem;
  }
}

void InGameUI::SetActiveJoystick(bool active) { _joystick->gameObject.SetActive(active); }

void InGameUI::TutorHandTapSetActive(bool active) { _tutorHandTap->SetActive(active); }

void InGameUI::UpdateDiamondsPrefsWrapper() { _diamonds->text = std::to_string(PrefsWrapper::Diamonds()); }

void InGameUI::Reload() {
  UpdaTeLevelText();
  _nextlevelText->text = std::to_string(static_cast<long long>(PrefsWrapper::Level()) + 1);
  _progressbar->value = 0;
  SetActiveJoystick(true);
  _tutorHandTap->SetActive(false);
  // Praise for the last level does not carry into this one.
  if (_currentPerfect) Destroy(*_currentPerfect);
  _currentPerfect = {};
  _diamondsAtLevelStart = PrefsWrapper::Diamonds();
}

void InGameUI::FlyDiamond(Vector3 where) {
  if (!_diamondFly || !_diamonds) return;
  const Canvas* canvas = UiLayout::CanvasOf(*_diamondFly);
  if (!canvas) return;
  const auto from = CanvasPointAt(*canvas, where, {0, 0}, _diamondFly->sizeDelta, 0);
  if (!from) return;
  // The counter's centre in the same units: canvas units from the canvas centre, y up. Into
  // the icon where there is one: over the number, it would read with it as one ("1+1").
  const Rect area = UiLayout::CanvasRect(*canvas);
  const Rect counter =
      UiLayout::ScreenRect(_diamondFlyTo ? *_diamondFlyTo : *_diamonds->gameObject.GetComponent<RectTransform>());
  const float scale = canvas->ScaleFactor();
  if (scale <= 0) return;
  const Vector2 to{(counter.x + counter.width / 2 - (area.x + area.width / 2)) / scale,
                   ((area.y + area.height / 2) - (counter.y + counter.height / 2)) / scale};
  GameObject& copy = Instantiate(_diamondFly->gameObject, _diamondFly->transform.Position(), Quaternion{1, 0, 0, 0},
                                 _diamondFly->transform.Parent());
  copy.SetActive(true);
  auto* rect = copy.GetComponent<RectTransform>();
  rect->anchoredPosition = *from;
  Tweens::AnchorPos(*rect, to, kFlySeconds);
  // It fades as it goes: arriving whole, it would sit on the counter's number ("1+1").
  if (Ref<Text> text{copy.GetComponentInChildren<Text>()}) {
    const float from = text->color.a;
    Tweens::To([text, from] { return text ? text->color.a : from; },
               [text](float a) {
                 if (text) text->color.a = a;
               },
               0.0f, kFlySeconds)
        .SetTarget(*text);
  }
  Destroy(copy, kFlySeconds);
}

void InGameUI::PunchLevelPill() {
  Transform* pill = _levelText->transform.Parent();
  Tweens::PunchScale(pill ? *pill : _levelText->transform, {0.25f, 0.25f, 0}, 0.45f, 8, 1);
}

int InGameUI::DiamondsThisLevel() const {
  const long long earned = static_cast<long long>(PrefsWrapper::Diamonds()) - _diamondsAtLevelStart;
  return earned < 0 ? 0 : static_cast<int>(earned);
}

void InGameUI::Pause() {
  UIcontroller::Instance().ShowMenu<PauseMenu>();
  // The pause panel is not among the controller's registered menus (closing it from the
  // controller's Init would resume the clock at every level start), so the HUD's pause
  // button opens it directly.
  if (auto* menu = FindObjectOfType<PauseMenu>(true); menu && !menu->IsOpened()) menu->Open();
}

void InGameUI::Restart() {
  GameMonitor::Instance().Reload();
  RSceneManager::Instance().ReloadGame();
}

void InGameUI::CallPerfect() {
  if (_currentPerfect) return;
  // No templates authored: the HUD simply has no praise to show.
  if (_perfects.empty()) return;
  const int index = Random::Range(0, static_cast<int>(_perfects.size()));
  RectTransform& parent = *_perfectRect;
  GameObject& copy = Instantiate(_perfects[static_cast<std::size_t>(index)], parent.transform.Position(),
                                 Quaternion{1, 0, 0, 0}, &parent.transform);
  copy.transform.SetLocalScale({1, 1, 1});
  // Owned and timed first, so that a broken template still leaves with its time.
  _currentPerfect = Ref<GameObject>(&copy);
  Destroy(copy, _perfectsDuration);
  auto* rect = copy.GetComponent<RectTransform>();
  if (!rect) throw DataError(Describe() + ": the perfect popup '" + copy.name + "' has no RectTransform to shake");
  Tweens::ShakeAnchorPos(*rect, _perfectsDuration, 30, 10, 90, false, true);
  Tweens::PunchScale(copy.transform, {0.5f, 0.5f, 0.5f}, _perfectsDuration, 10, 1);
}

void InGameUI::SetProgressBarValue(float value) {
  // The tween is tied to the slider, so it ends before the slider can go: a plain pointer
  // is safe, and it keeps the callbacks inside the tween (a frame of play allocates nothing).
  ::Slider* slider = &*_progressbar;
  Tweens::To([slider] { return slider->value; }, [slider](float v) { slider->value = v; }, value, 1.0f)
      .SetTarget(*slider);
}

void InGameUI::UpdateDiamondsTween(int eValue) {
  (void)eValue;
  const std::string& shown = _diamonds->text;
  std::int64_t from = 0;
  auto [end, error] = std::from_chars(shown.data(), shown.data() + shown.size(), from);
  if (error != std::errc{} || end != shown.data() + shown.size())
    throw DataError(Describe() + ": the diamond label shows \"" + shown + "\", which is not a number");
  Ref<Text> label = _diamonds;
  Tweens::To([from] { return from; }, [label](std::int64_t v) { label->text = std::to_string(v); },
             static_cast<std::int64_t>(PrefsWrapper::Diamonds()), 0.5f)
      .SetTarget(*_diamonds);
}

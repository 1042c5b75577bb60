// The soak's script. It looks at the screen only through engine types (buttons and their
// rectangles, the active scene), as a tester with a checklist would.
#include "bot/SoakScript.h"

#include "platform/core/GameObject.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/services/Services.h"
#include "platform/ui/UI.h"

#include <array>

namespace {

/// The buttons a round taps, in order, after its key (if any).
struct Plan {
  Key key;        // Key::Count: none
  std::array<const char*, 3> taps;
};

constexpr Plan kWin{Key::W, {"WinMenu.NextLevel", nullptr, nullptr}};
constexpr Plan kFail{Key::F, {"FailMenu.Restart", nullptr, nullptr}};
constexpr Plan kHudRestart{Key::Count, {"RestartConfirm.Open", "RestartConfirm.Confirm", nullptr}};
constexpr Plan kMenu{Key::Count, {"InGameUI.Pause", "PauseMenu.MainMenu", "StartMenuButtons.LoadLevel"}};

// Frames a new level is left to settle (its Start calls, the first physics steps) before
// the round acts on it.
constexpr long long kSettleFrames = 10;

bool Runs(const Button& button, const char* action) {
  for (const ActionRef& ref : button.onClick) {
    Component* target = ref.target.Get();
    if (!target) continue;
    const ComponentType* type = ComponentRegistry::Find(typeid(*target));
    if (type && type->name + "." + ref.method == action) return true;
  }
  return false;
}

}  // namespace

std::optional<Vector2> SoakScript::Button(const char* action) {
  for (::Button* button : FindObjectsOfType<::Button>()) {
    if (!button->interactable || !Runs(*button, action)) continue;
    RectTransform* rect = button->GetComponent<RectTransform>();
    if (!rect) continue;
    const Rect r = UiLayout::ScreenRect(*rect);
    const Vector2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    // Closed panels wait off the screen; only what is seen can be tapped.
    if (r.width <= 0 || r.height <= 0 || centre.x < 0 || centre.y < 0 || centre.x > Screen::Width() ||
        centre.y > Screen::Height())
      continue;
    return centre;
  }
  return std::nullopt;
}

GameObject* SoakScript::LevelMarker(std::string* sceneName) {
  for (Scene* scene : SceneManager::LoadedScenes()) {
    if (scene->Name() == "Main" || scene->Name() == "StartMenuScene") continue;
    const auto roots = scene->RootObjects();
    if (roots.empty()) continue;
    if (sceneName) *sceneName = scene->Name();
    return roots.front();
  }
  return nullptr;
}

SoakScript::Round SoakScript::KindOf(long long round) const {
  if (round % 10 == 9) return Round::Menu;
  if (round % 5 == 1) return Round::Fail;
  if (round % 5 == 3) return Round::HudRestart;
  return Round::Win;
}

void SoakScript::Begin(Step step, long long frame) {
  _step = step;
  _since = frame;
}

FrameInput SoakScript::Next(long long frame) {
  FrameInput input;
  _roundStarted = false;
  if (!_stuck.empty()) return input;
  const Plan& plan = [&]() -> const Plan& {
    switch (KindOf(_rounds)) {
      case Round::Fail: return kFail;
      case Round::HudRestart: return kHudRestart;
      case Round::Menu: return kMenu;
      default: return kWin;
    }
  }();
  if (frame - _since > kPatienceFrames) {
    _stuck = _step == Step::WaitLevel ? std::string("the next level to come into play")
                                      : std::string("the button ") + (_waitingFor ? _waitingFor : "?");
    return input;
  }
  switch (_step) {
    case Step::WaitLevel: {
      // On the start menu (the first round, or after the menu round) Play comes first.
      if (auto play = Button("StartMenuButtons.LoadLevel"); play && !LevelMarker(nullptr)) {
        _tapAt = *play;
        _waitingFor = "StartMenuButtons.LoadLevel";
        input.pointerWentDown = input.pointerHeld = true;
        input.pointerPosition = _tapAt;
        Begin(Step::Release, frame);
        return input;
      }
      std::string name;
      GameObject* marker = LevelMarker(&name);
      if (!marker || marker == _level.Get() || !Button("InGameUI.Pause")) break;
      if (!_levelScene.empty()) {
        ++_rounds;
        _roundStarted = true;
      }
      _level = Ref<GameObject>(marker);
      _levelScene = name;
      Begin(Step::Settle, frame);
      break;
    }
    case Step::Settle:
      if (frame - _since >= kSettleFrames) Begin(Step::Act, frame);
      break;
    case Step::Act:
      if (plan.key != Key::Count) {
        input.keysDown.set(static_cast<std::size_t>(plan.key));
        input.keysHeld.set(static_cast<std::size_t>(plan.key));
      }
      _waitingFor = plan.taps[0];
      Begin(Step::WaitButton, frame);
      break;
    case Step::WaitButton:
      // Panels slide in: a button is tapped once it stands still, or the release could
      // land beside it and the tap would do nothing.
      if (auto at = Button(_waitingFor)) {
        if (_seen && glm::length(*at - *_seen) < 0.5f) {
          _tapAt = *at;
          _seen.reset();
          input.pointerWentDown = input.pointerHeld = true;
          input.pointerPosition = _tapAt;
          Begin(Step::Release, frame);
          break;
        }
        _seen = *at;
      } else {
        _seen.reset();
      }
      break;
    case Step::Release: {
      input.pointerWentUp = true;
      input.pointerPosition = _tapAt;
      const char* next = nullptr;
      for (std::size_t i = 0; i + 1 < plan.taps.size(); ++i)
        if (plan.taps[i] && _waitingFor && std::string(plan.taps[i]) == _waitingFor) next = plan.taps[i + 1];
      if (_waitingFor && std::string(_waitingFor) == "StartMenuButtons.LoadLevel") next = nullptr;
      if (next) {
        _waitingFor = next;
        Begin(Step::WaitButton, frame);
      } else {
        _waitingFor = nullptr;
        Begin(Step::WaitLevel, frame);
      }
      break;
    }
  }
  input.pointerPosition = _tapAt;
  return input;
}

/*
 * Opens and closes the pause panel, keeping the game clock, the HUD, the backdrop and the panel's
 * position in step. Awake must run before Open or Close, since it supplies the rectangle both of
 * them slide and the resting position Close returns to. Resume goes through Close, while MainMenu
 * leaves the scene without it.
 */
#include "ui/PauseMenu.h"

#include "flow/GameMonitor.h"
#include "flow/Level.h"
#include "persistence/PrefsWrapper.h"
#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/motion/Tween.h"
#include "platform/ui/UI.h"
#include "ui/InGameButtons.h"
#include "ui/UIcontroller.h"

#include <string>

void PauseMenu::Fields(FieldVisitor& v) {
  v("_levelText", _levelText);
  v("_startPos", _startPos);
  v("_rect", _rect);
  v("_isOpened", _isOpened);
}

void PauseMenu::Awake() {
  auto* rect = GetComponent<RectTransform>();
  if (!rect) throw DataError(Describe() + " needs a RectTransform on its object");
  _rect = Ref<RectTransform>(rect);
  // Taken before Open can move the panel; read later, it could record the open position.
  _startPos = rect->anchoredPosition;
}

void PauseMenu::Open() {
  _isOpened = true;
  _levelText->text = std::to_string(PrefsWrapper::Level());
  GameMonitor::Instance().Pause();
  UIcontroller::Instance().HideIngameUI();
  UIcontroller::Instance().ShowBackGround();
  Tweens::AnchorPos(*_rect, {0, 0}, kSlideSeconds).SetUpdate(true);
}

void PauseMenu::Close() {
  _isOpened = false;
  GameMonitor::Instance().UnPause();
  UIcontroller::Instance().ShowIngameUI();
  UIcontroller::Instance().HideBackGround();
  Tweens::AnchorPos(*_rect, _startPos, kSlideSeconds).SetUpdate(true);
}

void PauseMenu::Resume() { Close(); }

void PauseMenu::MainMenu() {
  Level::SetCurrentLevel(nullptr);
  InGameButtons::LoadMainMenuScene();
}

/*
 * Moves the win panel between its rest place and the screen's open position, and has UIcontroller
 * swap the HUD and backdrop to match. Awake must have recorded the rest position before Close is
 * first called. The labels are filled only in Open, so they show the store as it was at that
 * moment.
 */
#include "ui/WinMenu.h"

#include "flow/GameMonitor.h"
#include "flow/RSceneManager.h"
#include "persistence/PrefsWrapper.h"
#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/motion/Tween.h"
#include "platform/ui/UI.h"
#include "ui/InGameUI.h"
#include "ui/UIcontroller.h"

#include <string>

void WinMenu::Fields(FieldVisitor& v) {
  v("_levelText", _levelText);
  v("_diamondText", _diamondText);
  v("_earnedText", _earnedText);
  v("_startPos", _startPos);
  v("_rect", _rect);
  v("_isOpened", _isOpened);
}

void WinMenu::Awake() {
  // Taken at creation so that the controller's first Init already finds the rest place.
  auto* rect = GetComponent<RectTransform>();
  if (!rect) throw DataError(Describe() + " needs a RectTransform on its object");
  _rect = Ref<RectTransform>(rect);
  _startPos = rect->anchoredPosition;
}

void WinMenu::Open() {
  gameObject.SetActive(true);
  _isOpened = true;
  UIcontroller::Instance().ShowBackGround();
  UIcontroller::Instance().HideIngameUI();
  // After a win the store already holds the next level; the panel names the one just won.
  _levelText->text = std::to_string(static_cast<long long>(PrefsWrapper::Level()) - 1);
  _diamondText->text = std::to_string(PrefsWrapper::Diamonds());
  if (_earnedText) _earnedText->text = EarnedLine(UIcontroller::Instance().InGameUI().DiamondsThisLevel());
  Tweens::AnchorPos(*_rect, {0, 0}, 0);
  auto* popup = GetComponent<Popup>();
  if (!popup) throw MissingReferenceError(Describe() + " needs a Popup on its object");
  popup->Open();
}

void WinMenu::Close() {
  // The object stays active and is only moved away, so _isOpened, not the active state, tells
  // whether the panel is open. Closing a panel that was never opened is normal: the controller's
  // Init does it.
  _isOpened = false;
  Tweens::AnchorPos(*_rect, _startPos, 0);
  UIcontroller::Instance().ShowIngameUI();
  UIcontroller::Instance().HideBackGround();
}

std::string WinMenu::EarnedLine(int earned) {
  // Only exactly 1 takes the singular; 0 gives "+0 diamonds this level".
  return "+" + std::to_string(earned) + (earned == 1 ? " diamond" : " diamonds") + " this level";
}

void WinMenu::NextLevel() {
  GameMonitor::Instance().Reload();
  RSceneManager& manager = RSceneManager::Instance();
  // The routine is started on the manager, not on this panel, because a routine ends with the
  // component it runs on.
  manager.StartRoutine(manager.LoadAppropriateScene());
}

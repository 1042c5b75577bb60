#include "ui/RestartConfirm.h"

#include "flow/GameMonitor.h"
#include "platform/core/GameObject.h"
#include "platform/motion/Tween.h"
#include "platform/ui/UI.h"
#include "ui/InGameUI.h"
#include "ui/UIcontroller.h"

void RestartConfirm::Fields(FieldVisitor& v) {
  v("_startPos", _startPos);
  v("_rect", _rect);
  v("_isOpened", _isOpened);
}

void RestartConfirm::Awake() {
  auto* rect = GetComponent<RectTransform>();
  if (!rect) throw DataError(Describe() + " needs a RectTransform on its object");
  _rect = Ref<RectTransform>(rect);
  _startPos = rect->anchoredPosition;
}

void RestartConfirm::Open() {
  // A level that has ended is the win or fail panel's; asking over it would unpause a
  // finished level on Cancel.
  if (GameMonitor::Instance().IsGameEnded()) return;
  _isOpened = true;
  GameMonitor::Instance().Pause();
  UIcontroller::Instance().HideIngameUI();
  UIcontroller::Instance().ShowBackGround();
  // Real time: the clock is stopped, and a scaled tween would never arrive.
  Tweens::AnchorPos(*_rect, {0, 0}, 0).SetUpdate(true);
}

void RestartConfirm::Close() {
  _isOpened = false;
  GameMonitor::Instance().UnPause();
  UIcontroller::Instance().ShowIngameUI();
  UIcontroller::Instance().HideBackGround();
  Tweens::AnchorPos(*_rect, _startPos, 0).SetUpdate(true);
}

void RestartConfirm::Cancel() { Close(); }

void RestartConfirm::Confirm() {
  Close();
  UIcontroller::Instance().InGameUI().Restart();
}

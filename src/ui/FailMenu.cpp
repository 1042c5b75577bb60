#include "ui/FailMenu.h"

#include "flow/RSceneManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/motion/Tween.h"
#include "platform/ui/UI.h"
#include "ui/UIcontroller.h"

void FailMenu::Fields(FieldVisitor& v) {
  v("_startPos", _startPos);
  v("_rect", _rect);
  v("_isOpened", _isOpened);
}

void FailMenu::Awake() {
  auto* rect = GetComponent<RectTransform>();
  if (!rect) throw DataError(Describe() + " needs a RectTransform on its object");
  _rect = Ref<RectTransform>(rect);
  _startPos = rect->anchoredPosition;
}

void FailMenu::Open() {
  gameObject.SetActive(true);
  UIcontroller::Instance().ShowBackGround();
  UIcontroller::Instance().HideIngameUI();
  _isOpened = true;
  Tweens::AnchorPos(*_rect, {0, 0}, 0);
  auto* popup = GetComponent<Popup>();
  if (!popup) throw MissingReferenceError(Describe() + " needs a Popup on its object");
  popup->Open();
}

void FailMenu::Close() {
  UIcontroller::Instance().HideBackGround();
  UIcontroller::Instance().ShowIngameUI();
  _isOpened = false;
  Tweens::AnchorPos(*_rect, _startPos, 0);
}

// The monitor's flags are cleared by the scene manager's wait for the reloaded scene.
void FailMenu::Restart() { RSceneManager::Instance().ReloadGame(); }

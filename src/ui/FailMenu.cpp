/*
 * Shows the panel by moving it: Open jumps it to (0, 0) and Close returns it to the rest position,
 * leaving the object active. The cause comes separately, through the KilledBy listener, and waits
 * in _cause until Open writes it to the label. Awake has to run first, because it takes the rest
 * position and the label's own text before Open changes them.
 */
#include "ui/FailMenu.h"

#include "flow/RSceneManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/motion/Tween.h"
#include "platform/ui/UI.h"
#include "ui/UIcontroller.h"
#include "util/GameEvents.h"

#include <string>

void FailMenu::Fields(FieldVisitor& v) {
  v("_startPos", _startPos);
  v("_rect", _rect);
  v("_isOpened", _isOpened);
  v("_causeText", _causeText);
}

std::string FailMenu::CauseLine(int wallet, int head) {
  // Negative values count as a robber too, and the head's number is then unused.
  if (wallet <= 0) return "The robber got away with the cash";
  return "A " + std::to_string(wallet) + " is bigger than your " + std::to_string(head);
}

void FailMenu::HearGameplay() {
  GameEvent<game_events::KilledBy>::Listen([](const game_events::KilledBy& killed) {
    // Closed panels stay active, so the one in play is found even before it has opened.
    if (FailMenu* panel = FindObjectOfType<FailMenu>(true)) panel->SetCause(CauseLine(killed.wallet, killed.head));
  });
}

void FailMenu::Awake() {
  auto* rect = GetComponent<RectTransform>();
  if (!rect) throw DataError(Describe() + " needs a RectTransform on its object");
  _rect = Ref<RectTransform>(rect);
  _startPos = rect->anchoredPosition;
  if (_causeText) _defaultCause = _causeText->text;
}

void FailMenu::Open() {
  gameObject.SetActive(true);
  UIcontroller::Instance().ShowBackGround();
  UIcontroller::Instance().HideIngameUI();
  _isOpened = true;
  if (_causeText) _causeText->text = _cause.empty() ? _defaultCause : _cause;
  Tweens::AnchorPos(*_rect, {0, 0}, 0);
  auto* popup = GetComponent<Popup>();
  if (!popup) throw MissingReferenceError(Describe() + " needs a Popup on its object");
  popup->Open();
}

void FailMenu::Close() {
  UIcontroller::Instance().HideBackGround();
  UIcontroller::Instance().ShowIngameUI();
  _isOpened = false;
  // Without this, a later loss with no reported cause would repeat this one instead of the default
  // line.
  _cause.clear();
  Tweens::AnchorPos(*_rect, _startPos, 0);
}

// The monitor's flags are cleared by the scene manager's wait for the reloaded scene.
void FailMenu::Restart() { RSceneManager::Instance().ReloadGame(); }

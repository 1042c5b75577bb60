/*
 * Runs the shop panel on top of SnakeLooks and PrefsWrapper, which hold the looks and the
 * diamonds. A row's press goes to Shop::Press with its index, SnakeLooks acts on it, and Refresh
 * then rebuilds the rows and the balance from the stored values. Rows keep no ownership state of
 * their own.
 */
#include "ui/Shop.h"

#include "persistence/PrefsWrapper.h"
#include "platform/core/GameObject.h"
#include "platform/motion/Tween.h"
#include "platform/ui/UI.h"
#include "ui/SnakeLooks.h"

void Shop::Fields(FieldVisitor& v) {
  v("_rows", _rows);
  v("_balanceText", _balanceText);
  v("_menuDiamondText", _menuDiamondText);
}

void Shop::Awake() {
  auto* rect = GetComponent<RectTransform>();
  if (!rect) throw DataError(Describe() + " needs a RectTransform on its object");
  _rect = Ref<RectTransform>(rect);
  _startPos = rect->anchoredPosition;
}

void Shop::Start() { Refresh(); }

// Worn is tested first, so it takes precedence over owned.
std::string Shop::ActionLine(bool owned, bool worn) {
  if (worn) return "WORN";
  return owned ? "WEAR" : "BUY";
}

void Shop::Refresh() {
  const int balance = PrefsWrapper::Diamonds();
  const int worn = SnakeLooks::Chosen();
  const auto& looks = SnakeLooks::All();
  for (const Ref<ShopRow>& row : _rows) {
    // Unset rows and rows whose index has no look are skipped and keep their present text.
    if (!row || row->index < 0 || row->index >= static_cast<int>(looks.size())) continue;
    const SnakeLook& look = looks[static_cast<std::size_t>(row->index)];
    const bool owned = SnakeLooks::Owned(row->index);
    const bool isWorn = row->index == worn;
    // The worn look cannot be pressed, and an owned one can whatever the balance. With 20
    // diamonds, an unowned look priced 25 shows "25" and "BUY" but stays disabled; at exactly 25
    // it is enabled.
    row->Show(std::string(look.name), owned ? "" : std::to_string(look.price), ActionLine(owned, isWorn),
              !isWorn && (owned || balance >= look.price));
  }
  if (_balanceText) _balanceText->text = std::to_string(balance);
}

void Shop::Open() {
  _isOpened = true;
  Refresh();
  // Real time: the menu may run with the clock stopped (the pause panel's way out).
  Tweens::AnchorPos(*_rect, {0, 0}, 0).SetUpdate(true);
}

void Shop::Close() {
  _isOpened = false;
  Tweens::AnchorPos(*_rect, _startPos, 0).SetUpdate(true);
  // The total is read again because a purchase may have changed it while the panel was open.
  if (_menuDiamondText) _menuDiamondText->text = std::to_string(PrefsWrapper::Diamonds());
}

void Shop::Press(int index) {
  SnakeLooks::BuyOrChoose(index);
  // One press can change several rows: the look worn before, the new one, and those the balance no
  // longer covers.
  Refresh();
}

void ShopRow::Fields(FieldVisitor& v) {
  v("index", index);
  v("_shop", _shop);
  v("_nameText", _nameText);
  v("_priceText", _priceText);
  v("_actionText", _actionText);
  v("_button", _button);
}

void ShopRow::Press() { _shop->Press(index); }

void ShopRow::Show(const std::string& name, const std::string& price, const std::string& action, bool pressable) {
  _nameText->text = name;
  _priceText->text = price;
  _actionText->text = action;
  _button->interactable = pressable;
}

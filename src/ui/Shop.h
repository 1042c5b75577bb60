// The start menu's shop: every snake look with its price in diamonds, bought with the
// balance and worn in every level. A row per look (ShopRow) says "BUY", "WEAR" or "WORN";
// a look the balance cannot pay for cannot be pressed. Buying saves at once.
#pragma once

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Fields.h"

#include <string>
#include <vector>

class RectTransform;
class Text;
class ShopRow;

class Shop : public Component {
 public:
  /// Button: the panel comes to (0, 0), refreshed.
  void Open();
  /// Button: the panel goes back to where it waits; the menu's diamond total is refreshed.
  void Close();
  bool IsOpened() const { return _isOpened; }
  /// A row's press: buys or wears that look (SnakeLooks::BuyOrChoose), then refreshes.
  void Press(int index);
  /// Every row's name, price and state, and the balance.
  void Refresh();
  /// What a row's button says for a look: "WORN", "WEAR" or "BUY".
  static std::string ActionLine(bool owned, bool worn);

  void Awake() override;
  void Start() override;
  void Fields(FieldVisitor& v) override;

 private:
  std::vector<Ref<ShopRow>> _rows;  // in the looks' order
  Ref<Text> _balanceText;
  Ref<Text> _menuDiamondText;       // optional: the menu's total, refreshed on close
  Ref<RectTransform> _rect;
  Vector2 _startPos{0, 0};
  bool _isOpened = false;
};

/// One look's row in the shop: its name, its price, and the button that buys or wears it.
class ShopRow : public Component {
 public:
  int index = 0;  ///< the look's place in SnakeLooks::All()

  /// Button: Shop::Press(index).
  void Press();
  /// Shows the look: name, price ("25", or "" once owned), the button's words, and
  /// whether it can be pressed.
  void Show(const std::string& name, const std::string& price, const std::string& action, bool pressable);

  void Fields(FieldVisitor& v) override;

 private:
  Ref<Shop> _shop;
  Ref<Text> _nameText;
  Ref<Text> _priceText;
  Ref<Text> _actionText;
  Ref<class Button> _button;
};

/*
 * Sells and selects looks on top of two stored values, a bit mask of owned looks and the index
 * worn. BuyOrChoose asks Owned whether a press is a purchase or just a change of look.
 */
#include "ui/SnakeLooks.h"

#include "persistence/PrefsWrapper.h"

const std::vector<SnakeLook>& SnakeLooks::All() {
  // A row's position is both its bit in the stored mask and its stored choice, so reordering rows
  // would change what players already own; add new looks at the end.
  static const std::vector<SnakeLook> looks = {
      {"Classic", 0, "", "crown", "Key"},
      {"Gold Rush", 25, "LookGold", "crown", "DecoRuby"},
      {"Ruby", 40, "LookRuby", "diamond", "DecoIce"},
      {"Mint", 60, "LookMint", "crown", "DecoSilver"},
      {"Midnight", 90, "LookNight", "diamond", "Key"},
      {"Candy", 120, "LookCandy", "sphere", "DecoPink"},
      {"Royal", 200, "LookRoyal", "crown", "DecoEmerald"},
  };
  return looks;
}

bool SnakeLooks::Owned(int index) {
  if (index == 0) return true;
  if (index < 0 || index >= static_cast<int>(All().size())) return false;
  // Bit `index` stands for that look: a mask of 5 (binary 101) owns looks 0 and 2.
  return (PrefsWrapper::LooksOwned() >> index) & 1;
}

int SnakeLooks::Chosen() {
  const int chosen = PrefsWrapper::LookChosen();
  return Owned(chosen) ? chosen : 0;
}

bool SnakeLooks::BuyOrChoose(int index) {
  if (index < 0 || index >= static_cast<int>(All().size())) return false;
  if (!Owned(index)) {
    const int price = All()[static_cast<std::size_t>(index)].price;
    const int balance = PrefsWrapper::Diamonds();
    // A balance equal to the price is enough: 25 diamonds buy look 1 and leave 0.
    if (balance < price) return false;
    // Owned before it is paid: each save replaces the file whole, and a crash between the
    // two must not leave the player's diamonds spent on nothing.
    PrefsWrapper::SetLooksOwned(PrefsWrapper::LooksOwned() | (1 << index) | 1);
    PrefsWrapper::SetDiamonds(balance - price);
  }
  PrefsWrapper::SetLookChosen(index);
  return true;
}

// The looks a snake can wear, bought with diamonds in the start menu's shop: a colour for
// all its wallets and a decoration over the head. The first is the game's own and always
// owned. Which are owned and which is worn are kept with the progress (PrefsWrapper).
#pragma once

#include <string_view>
#include <vector>

struct SnakeLook {
  std::string_view name;
  int price = 0;                        ///< diamonds
  std::string_view walletMaterial;      ///< every wallet's material; empty: each digit's own colour
  std::string_view decorationMesh;      ///< over the head
  std::string_view decorationMaterial;
};

namespace SnakeLooks {
/// The looks in shop order; index 0 is "Classic", free and always owned.
const std::vector<SnakeLook>& All();
/// Whether the look of `index` is owned (Classic always; an index out of the table never).
bool Owned(int index);
/// The look worn: the stored choice when it names an owned look, else Classic (0).
int Chosen();
/// What buying or choosing `index` does. Returns false, changing nothing, for an index out
/// of the table or a look the balance cannot pay for. An owned look is worn at no cost; a
/// new one is paid, owned and worn. Each change is stored at once.
bool BuyOrChoose(int index);
}  // namespace SnakeLooks

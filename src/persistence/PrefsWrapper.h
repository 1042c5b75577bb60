// The four integers the game remembers between runs, with their keys and defaults in one
// place. Every other class reads and writes progress only through these properties.
#pragma once

class PrefsWrapper {
 public:
  /// "Level", default 1: the level being played, counted from 1. No range is enforced.
  static int Level();
  static void SetLevel(int value);
  /// "MaxLevelReached", default 1: raised by one per win.
  static int MaxLevelReached();
  static void SetMaxLevelReached(int value);
  /// "LastLevelDigit", default 2: the head digit carried into the next level.
  static int LastLevelDigit();
  static void SetLastLevelDigit(int value);
  /// The largest head digit a level starts with: its deadly food (up to eight times as
  /// much) and a few doublings of the head must still fit a digit's 32 bits.
  static constexpr int kMaxCarriedDigit = 1 << 26;
  /// LastLevelDigit as a head can carry it: a power of two from 2 to kMaxCarriedDigit.
  /// Anything else (an edited or damaged store: 3, 0, -2) starts from 2, a larger power
  /// of two from kMaxCarriedDigit; either is said in the log. The stored value is kept.
  static int CarriedDigit();
  /// "Diamond" (singular), default 0: the diamond balance.
  static int Diamonds();
  static void SetDiamonds(int value);

  /// "BiggerWarningShown", default 0: 1 once the player has been warned, at a bigger
  /// wallet coming near, that bigger numbers kill. Shown once per install.
  static bool BiggerWarningShown();
  static void SetBiggerWarningShown(bool shown);

  /// "LooksOwned", default 1: the snake looks bought, one bit per look of the shop's table
  /// (bit 0, the game's own look, always counts as owned).
  static int LooksOwned();
  static void SetLooksOwned(int bits);
  /// "LookChosen", default 0: the look the snake wears, by its place in the shop's table.
  static int LookChosen();
  static void SetLookChosen(int index);

  /// `value + delta`, held at the ends of the int range instead of overflowing: the store
  /// is a plain file a player can edit, so any int may come back from it.
  static int Offset(int value, int delta);
};

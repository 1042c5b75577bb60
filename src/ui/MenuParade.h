// The start menu's living picture: a little snake of wallets sliding across the screen,
// head first, and a few loose wallets bobbing, so the menu shows what the game is before
// the first tap. Moves its own children on real time; touches nothing else.
#pragma once

#include "platform/core/Component.h"
#include "platform/base/Math.h"
#include "platform/core/Fields.h"

#include <vector>

class MenuParade : public Component {
 public:
  int snakeLength = 4;    ///< the first children make the snake, head first; the rest bob
  float speed = 220;      ///< canvas units a second
  float spacing = 130;    ///< canvas units between the snake's wallets
  float wave = 40;        ///< canvas units up and down along the snake
  float waveLength = 520; ///< canvas units of one wave
  float bob = 16;         ///< canvas units the loose wallets bob
  float span = 1400;      ///< canvas units of the loop the snake rides, centred

  /// Where the snake's `index`-th wallet is at `seconds`: x along the loop (wrapping at
  /// the span's ends), y on the wave. Canvas units from the parade's centre, y up.
  Vector2 SnakeAt(int index, double seconds) const;

  void Update() override;
  void Fields(FieldVisitor& v) override;

 private:
  std::vector<Vector2> _rest;  // the loose wallets' places in the layout
  bool _restTaken = false;
};

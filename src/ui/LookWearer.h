// Dresses the snake of every level in the look chosen in the shop: every wallet in the
// look's colour (or each digit's own for the game's look) and the head's decoration as the
// look's mesh and material. Kept by the main scene; reads the choice as each level starts.
#pragma once

#include "platform/core/Component.h"

class LookWearer : public Component {
 public:
  /// The look worn now (SnakeLooks::Chosen when the level began).
  int Worn() const { return _worn; }

  void LateUpdate() override;

 private:
  int _worn = 0;
  Ref<GameObject> _snake;  // the level's snake the choice was read for
};

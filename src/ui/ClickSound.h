// The click every button makes: each button in the scenes names Play first among its
// actions, so a press is heard even when its own action loads another scene.
#pragma once

#include "platform/core/Component.h"

class ClickSound : public Component {
 public:
  /// Button: the "Button" sound (silent while sound is off or no sound player lives).
  void Play();
};

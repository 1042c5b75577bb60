// The win's confetti: sits above the screen-space particle effects and fires them all.
#pragma once

#include "platform/core/Component.h"

class UIeffects : public Component {
 public:
  /// Plays every particle effect on this object and on its active children (each with its
  /// own children).
  void FireConfeti();
  /// Stops every effect here, active or not, and drops its particles in flight: the next
  /// level opens on a clean screen however quickly Next was tapped.
  void ClearConfeti();
};

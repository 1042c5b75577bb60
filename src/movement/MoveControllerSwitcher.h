// Hands the snake's head from free steering to road movement. A plain object, made and
// used once by the road's entry trigger.
#pragma once

#include "platform/core/Transform.h"

class MoveControllerSwitcher {
 public:
  /// `headSnake`: the transform of the snake's root object.
  explicit MoveControllerSwitcher(Ref<Transform> headSnake);

  /// Disables HeadSnakeMovement on the root, adds OnRoadMovement there and gives it the
  /// snake's main part (the head) to turn.
  void SwitchToRoadController();

 private:
  Ref<Transform> _headSnake;
};

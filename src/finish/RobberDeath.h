// Turns a felled robber into a lifeless body: no animation, no hits, no catch.
#pragma once

#include "platform/core/Component.h"

class RobberDeath : public Component {
 public:
  /// Destroys the animator and the Robber component of this object; the body stays.
  void Death();
};

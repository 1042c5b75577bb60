// Asks the engine for 60 frames per second when created.
#pragma once

#include "platform/core/Component.h"

class SetTargetFrameRate : public Component {
 public:
  void Awake() override;
};

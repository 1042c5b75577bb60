// A diagnostic: logs the object name of every audio listener in the loaded scenes, so a
// level maker sees at once when a level brings a second listener. Changes nothing.
#pragma once

#include "platform/core/Component.h"

class AudioListenerFix : public Component {
 public:
  void Start() override;
};

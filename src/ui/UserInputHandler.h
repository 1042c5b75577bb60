// Watches the primary pointer for short taps and double taps. Every short tap publishes a
// SingleClickCommand through the Mediator; a recognised double tap publishes a
// DoubleClickCommand.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

#include <limits>

class UserInputHandler : public Component {
 public:
  void Update() override;
  void Fields(FieldVisitor& v) override;

  /// Presses counted towards a double tap since the last reset.
  float Clicked() const { return _clicked; }
  /// Length of the last finished press waiting to be judged, seconds (+inf: none).
  float ElapsedTime() const { return _elapsedTime; }

 private:
  void TapCheck();
  void DoubleTapCheck();

  float _timer = 0;                                               // seconds held, current press
  float _elapsedTime = std::numeric_limits<float>::infinity();    // last finished press, seconds
  float _thresholdOneTap = 0.15f;                                 // longest tap, seconds
  float _thresholdDoubleTap = 0.4f;                               // longest gap of a double tap, seconds
  float _clicked = 0;
  float _clickTime = 0;                                           // game time of the first press
};

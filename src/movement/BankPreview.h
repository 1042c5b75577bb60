// The end of the ride in sight: once the snake has ridden `atPercent` of the road, the
// road camera lifts its gaze (to `pitch` degrees down, `height` over the snake) so that
// the bank at the finish shows before the road ends, not only on arrival.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

class SplineComputer;

class BankPreview : public Component {
 public:
  float atPercent = 0.6f;
  float pitch = 36;       ///< degrees below the horizon
  float height = 10;      ///< world units over the snake
  float back = 11;        ///< world units behind it
  float glide = 0.6f;     ///< seconds

  /// True once the gaze has been lifted in this level.
  bool Lifted() const { return _lifted; }

  void Update() override;
  void Fields(FieldVisitor& v) override;

 private:
  bool _lifted = false;
};

// The tutorial hand shown at the finish: pulses to 1.35 times its rest scale and back for
// as long as it is shown.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/base/Math.h"
#include "platform/motion/Tween.h"

class UItutorHandTap : public Component {
 public:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Fields(FieldVisitor& v) override;

  /// The scale the hand rests at.
  Vector3 StartScale() const { return _startSacle; }

 private:
  Vector3 _startSacle{0, 0, 0};
  float _time = 0.5f;  // seconds per half pulse; fixed by design, not a scene field
  Tween _myseq;
};

// Sits on the game camera and fits its vertical field of view to the screen's aspect
// ratio once, on a straight line through two reference ratios (not clamped).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

class Camera;

class ResolutionFix : public Component {
 public:
  /// The field of view (degrees) the line gives for a height / width ratio.
  float FieldOfViewFor(float ratio) const;

  void Awake() override;
  void Start() override;
  void Fields(FieldVisitor& v) override;

 private:
  float _defaultRatio1 = 2.1642f;    // screen height / width
  float _defaultRatio2 = 1.334f;
  float _defaultfocalL1 = 36.8228f;  // degrees at _defaultRatio1
  float _defaultfocalL2 = 50.0f;     // degrees at _defaultRatio2
  Ref<Camera> _camera;
};

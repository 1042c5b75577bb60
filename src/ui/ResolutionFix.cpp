/*
 * Turns the screen's height / width ratio into the camera's field of view by linear interpolation.
 * Awake stores the camera that Start then writes to.
 */
#include "ui/ResolutionFix.h"

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/render/Render.h"
#include "platform/services/Services.h"

void ResolutionFix::Fields(FieldVisitor& v) {
  v("_defaultRatio1", _defaultRatio1);
  v("_defaultRatio2", _defaultRatio2);
  v("_defaultfocalL1", _defaultfocalL1);
  v("_defaultfocalL2", _defaultfocalL2);
}

void ResolutionFix::Awake() {
  auto* camera = GetComponent<Camera>();
  if (!camera) throw DataError(Describe() + " needs a Camera on the same object");
  _camera = Ref<Camera>(camera);
}

// The two reference ratios must differ, as their difference is the divisor. With the defaults,
// 1920 / 1080 gives t of about 0.535 and a field of view of about 43 degrees.
float ResolutionFix::FieldOfViewFor(float ratio) const {
  const float t = (ratio - _defaultRatio2) / (_defaultRatio1 - _defaultRatio2);
  return _defaultfocalL2 + (_defaultfocalL1 - _defaultfocalL2) * t;
}

// Once: a window resized later keeps the field of view it started with.
void ResolutionFix::Start() {
  const float ratio = static_cast<float>(Screen::Height()) / static_cast<float>(Screen::Width());
  _camera->fieldOfView = FieldOfViewFor(ratio);
}

// Label turning: only the horizontal direction counts, so labels stay upright however
// steeply the camera looks down.
#include "snake/DigitCanvasLookOnCamera.h"

#include "movement/CameraController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"

void DigitCanvasLookOnCamera::Update() {
  if (!_camera) {
    CameraController* rig = FindObjectOfType<CameraController>();
    if (!rig) return;
    _camera = Ref<Transform>(rig->transform);
  }
  const Vector3 cam = _camera->Position();
  const Vector3 self = transform.Position();
  Vector3 d{cam.x - self.x, 0, cam.z - self.z};
  const float length = glm::length(d);
  d = length > 0.00001f ? d / length : Vector3{0, 0, 0};
  transform.SetForward(-d);  // a zero direction keeps the current facing
}

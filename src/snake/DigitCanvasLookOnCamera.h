// Turns a wallet's world-space digit label about the vertical axis so that its readable
// face is towards the camera rig, whichever way the wallet itself faces.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/Transform.h"

class DigitCanvasLookOnCamera : public Component {
 public:
  /// The camera rig's transform. Set by the owning part; when unset the label looks for
  /// the scene's CameraController every frame until one exists.
  void SetCameraTransform(Ref<Transform> cam) { _camera = cam; }
  Ref<Transform> CameraTransform() const { return _camera; }

  void Update() override;
  void Fields(FieldVisitor& v) override { v("_camera", _camera); }

 private:
  Ref<Transform> _camera;
};

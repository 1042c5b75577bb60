// The game camera's rig: trails the snake with a fixed offset on the food stage (pulling
// back and tilting down at listed head digits), rides with it on the road, and glides to
// fixed view points at the finish and when a robber reaches the snake.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/Routine.h"
#include "platform/core/Transform.h"

#include <vector>

class CameraController : public Component {
 public:
  /// One row of the digit table: at head digit `digit`, the vertical and depth offsets are
  /// multiplied by `scaleFactor` and the camera pitches down a further 1.5 degrees.
  struct DigitYscaleFactor {
    int digit = 0;
    float scaleFactor = 1;
    void Fields(FieldVisitor& v) {
      v("digit", digit);
      v("scaleFactor", scaleFactor);
    }
  };

  /// Offsets = followed object's position - camera's position, per axis (world units).
  void CalculateStartOffsets();
  /// Applies the first table row whose digit equals `partDigit`, if any.
  void ChangeCameraOffsets(int partDigit);
  /// Road view: stops following, becomes the followed object's child and moves over 1 s
  /// to local (0, 17.1, -11.5) looking down 58 degrees.
  void OnEnterRoad();
  /// Finish view: starts OnFinishCour. `cameraHelperOnRobbers` takes no part in the move.
  void OnFinish(Ref<Transform> cameraHelperOnRobbers, Ref<Transform> cameraHelperAbovePlayer, float time1);
  /// Detaches, waits a frame, then glides over `time1` seconds to the view point.
  Routine OnFinishCour(Ref<Transform> cameraHelperAbovePlayer, float time1);
  /// Turns over 1 s to the view point a robber carries, as a child of its parent.
  void OnDeathByRobber(Ref<Transform> _deathRobberCameraTr);

  Vector3 Offsets() const { return {_offsetX, _offsetY, _offsetZ}; }
  bool NeedToFallowPlayer() const { return _needToFallowPlayer; }
  void SetPlayerTransform(Ref<Transform> player) { _playerTransfotm = player; }
  void SetDigitTable(std::vector<DigitYscaleFactor> table) { _whenCameraNeedToChangeOffsetZ = std::move(table); }

  void Start() override;
  void FixedUpdate() override;
  void Fields(FieldVisitor& v) override;

 private:
  Ref<Transform> _playerTransfotm;  // the snake's root object
  std::vector<DigitYscaleFactor> _whenCameraNeedToChangeOffsetZ;
  float _offsetX = 0, _offsetY = 0, _offsetZ = 0;
  bool _needToFallowPlayer = true;
  bool _offsetsMeasured = false;  // the head may grow to its carried digit before Start
};

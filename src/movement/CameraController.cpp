// Camera rig. The start offsets are measured before the first growth is applied, whatever
// order the engine starts the rig and the snake in, so a carried digit's pull-back is kept.
#include "movement/CameraController.h"

#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/core/Time.h"
#include "platform/motion/Tween.h"

#include <algorithm>

void CameraController::Fields(FieldVisitor& v) {
  v("_playerTransfotm", _playerTransfotm);
  v("_whenCameraNeedToChangeOffsetZ", _whenCameraNeedToChangeOffsetZ);
  v("_offsetX", _offsetX);
  v("_offsetY", _offsetY);
  v("_offsetZ", _offsetZ);
  v("_needToFallowPlayer", _needToFallowPlayer);
}

void CameraController::Start() {
  // Measuring again after an early growth would take the unscaled distance and lose the pull-back.
  if (!_offsetsMeasured) CalculateStartOffsets();
}

void CameraController::CalculateStartOffsets() {
  const Vector3 offset = _playerTransfotm->Position() - transform.Position();
  _offsetX = offset.x;
  _offsetY = offset.y;
  _offsetZ = offset.z;
  _offsetsMeasured = true;
}

void CameraController::FixedUpdate() {
  if (!_playerTransfotm || !_needToFallowPlayer) return;
  const Vector3 target = _playerTransfotm->Position() - Vector3{_offsetX, _offsetY, _offsetZ};
  // A step of 0.02 s closes 8 percent of the remaining gap; the clamp stops steps over 0.25 s from
  // overshooting.
  const float t = std::clamp(4 * Time::DeltaTime(), 0.0f, 1.0f);
  const Vector3 current = transform.Position();
  transform.SetPosition(current + (target - current) * t);
}

void CameraController::ChangeCameraOffsets(int partDigit) {
  if (!_offsetsMeasured && _playerTransfotm) CalculateStartOffsets();
  for (const DigitYscaleFactor& row : _whenCameraNeedToChangeOffsetZ) {
    if (row.digit != partDigit) continue;
    // A vertical offset of -10 with factor 1.2 becomes -12, so the camera settles 12 above instead
    // of 10. Factors multiply up over successive calls, and x keeps its measured value.
    _offsetY *= row.scaleFactor;
    _offsetZ *= row.scaleFactor;
    Vector3 euler = transform.EulerAngles();
    euler.x += 1.5f;
    transform.SetEulerAngles(euler);
    // Only the first matching row counts; a second row for the same digit has no effect.
    return;
  }
}

void CameraController::OnEnterRoad() {
  // Following must stop first, or FixedUpdate would keep pulling the camera towards the old offset
  // during the tweens.
  _needToFallowPlayer = false;
  transform.SetParent(&*_playerTransfotm, true);
  Tweens::LocalMove(transform, Vector3{0, 17.1f, -11.5f}, 1.0f);
  Tweens::LocalRotate(transform, Math::Euler(Vector3{58, 0, 0}), 1.0f);
}

void CameraController::OnFinish(Ref<Transform> cameraHelperOnRobbers, Ref<Transform> cameraHelperAbovePlayer,
                                float time1) {
  (void)cameraHelperOnRobbers;
  StartRoutine(OnFinishCour(cameraHelperAbovePlayer, time1));
}

Routine CameraController::OnFinishCour(Ref<Transform> cameraHelperAbovePlayer, float time1) {
  _needToFallowPlayer = false;
  // Detached with its world pose kept, so the snake no longer carries the camera and the glide
  // starts from where it is.
  transform.SetParent(nullptr, true);
  co_await NextFrame{};
  // The view point is read after the frame's wait, and only once: the helper must still exist
  // then, and its later movement is not followed.
  Tweens::Move(transform, cameraHelperAbovePlayer->Position(), time1);
  Tweens::Rotate(transform, cameraHelperAbovePlayer->Rotation(), time1);
}

void CameraController::OnDeathByRobber(Ref<Transform> deathRobberCameraTr) {
  // Sharing the view point's parent lets the camera be carried along with it, while the tween
  // targets are world values read at this call.
  transform.SetParent(deathRobberCameraTr->Parent(), true);
  Tweens::Move(transform, deathRobberCameraTr->Position(), 1.0f);
  Tweens::Rotate(transform, deathRobberCameraTr->Rotation(), 1.0f);
}

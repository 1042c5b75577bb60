/*
 * Checks each frame until the snake rides this object's own spline far enough, then starts two
 * camera tweens and goes idle. Both targets are local to the snake, so the camera must already be
 * its child.
 */
#include "movement/BankPreview.h"

#include "movement/CameraController.h"
#include "platform/core/GameObject.h"
#include "platform/motion/Spline.h"
#include "platform/motion/Tween.h"
#include "snake/Snake.h"

void BankPreview::Fields(FieldVisitor& v) {
  v("atPercent", atPercent);
  v("pitch", pitch);
  v("height", height);
  v("back", back);
  v("glide", glide);
}

void BankPreview::Update() {
  if (_lifted) return;
  Snake* snake = FindObjectOfType<Snake>();
  if (!snake) return;
  const auto* follower = snake->GetComponent<SplineFollower>();
  // Only this road's ride counts, and only while the camera rides along (the road view).
  if (!follower || follower->spline.Get() != GetComponent<SplineComputer>() || follower->Percent() < atPercent) return;
  Ref<Transform> camera = snake->GetCameraTransform();
  if (!camera || camera->Parent() != &snake->transform) return;
  // Set before the tweens start, so later frames cannot restart the glide.
  _lifted = true;
  Tweens::LocalMove(*camera, Vector3{0, height, -back}, glide);
  Tweens::LocalRotate(*camera, Math::Euler(Vector3{pitch, 0, 0}), glide);
}

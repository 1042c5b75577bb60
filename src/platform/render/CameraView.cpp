/*
 * Builds the camera's view-projection for a given screen size and uses it to turn world points,
 * boxes and world labels into pixel rectangles. CameraView::Of fills the matrix and axes once, and
 * the other methods only read them. Label tests go from LabelUnderCanvas through LabelBox to the
 * box form of ToScreen, which projects each corner with the point form, so every answer rests on
 * the same matrix.
 */
#include "platform/render/CameraView.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Render.h"
#include "platform/ui/UiCover.h"

#include <algorithm>

CameraView CameraView::Of(const Camera* camera, int width, int height) {
  CameraView view;
  // At least one pixel each way, so a zero-sized window cannot make the aspect divide by zero.
  view.width = std::max(width, 1);
  view.height = std::max(height, 1);
  const float aspect = static_cast<float>(view.width) / static_cast<float>(view.height);
  if (!camera) {
    view.position = {0, 10, -10};
    view.viewProj = glm::perspectiveLH_NO(glm::radians(50.0f), aspect, 0.3f, 500.0f) *
                    glm::lookAtLH(view.position, Vector3{0, 0, 0}, Vector3{0, 1, 0});
    view.forward = glm::normalize(-view.position);
    return view;
  }
  const Quaternion rotation = camera->transform.Rotation();
  view.position = camera->transform.Position();
  view.right = rotation * Vector3{1, 0, 0};
  view.up = rotation * Vector3{0, 1, 0};
  view.forward = rotation * Vector3{0, 0, 1};
  // The inverse of the camera's pose, built from rotation and position alone, so scale on its
  // transform does not distort the picture.
  const Matrix4 eye = glm::mat4_cast(glm::conjugate(rotation)) * glm::translate(Matrix4{1}, -view.position);
  // These clamps keep the projection finite: near stays above zero, far stays beyond near, and the
  // angle stays short of 0 and 180 degrees.
  const float nearClip = std::max(camera->nearClip, 0.01f);
  const float farClip = std::max(camera->farClip, nearClip + 0.1f);
  const float fov = std::clamp(camera->fieldOfView, 1.0f, 179.0f);
  Matrix4 projection = glm::perspectiveLH_NO(glm::radians(fov), aspect, nearClip, farClip);
  // The whole picture the camera would take, scaled down into the screen below the strip
  // and sitting on the bottom edge: nothing it frames ends up under what holds the strip.
  const float reserved = std::clamp(camera->reservedTop, 0.0f, static_cast<float>(view.height) * 0.5f);
  // With drawReservedTop the world may fill the strip, yet the picture below is still shrunk by
  // the same amount.
  view.worldTop = camera->drawReservedTop ? 0 : reserved;
  if (reserved > 0) {
    // Clip coordinates: x' = s x, y' = s y + (s - 1) w, so that y_ndc' = s y_ndc + s - 1
    // (the old top edge lands on the strip's lower edge, the bottom edge stays).
    const float s = 1 - reserved / static_cast<float>(view.height);
    // A 200 pixel strip on a 1000 pixel screen gives s = 0.8: the top edge, 1, becomes 0.6, which
    // is pixel 200, and the bottom stays at -1. glm indexes by column, then row.
    for (int column = 0; column < 4; ++column) {
      projection[column][0] *= s;
      projection[column][1] = s * projection[column][1] + (s - 1) * projection[column][3];
    }
  }
  view.viewProj = projection * eye;
  return view;
}

std::optional<Vector2> CameraView::ToScreen(Vector3 world) const {
  const Vector4 clip = viewProj * Vector4(world, 1);
  // w is the depth in front of the eye. Points beyond the screen edges still pass and get pixels
  // outside 0..width or 0..height.
  if (clip.w <= 1e-4f) return std::nullopt;
  return Vector2{(clip.x / clip.w + 1) * 0.5f * static_cast<float>(width),
                 (1 - clip.y / clip.w) * 0.5f * static_cast<float>(height)};
}

Rect CameraView::LabelBox(const Text& label) const {
  const Canvas* canvas = label.gameObject.GetComponentInParent<Canvas>();
  const float unit = canvas ? canvas->worldUnitsPerUnit : 0.01f;
  Vector2 size{0, 0}, pivot{0.5f, 0.5f};
  if (auto* rect = label.gameObject.GetComponent<RectTransform>()) {
    size = rect->sizeDelta;
    pivot = rect->pivot;
  }
  const Matrix4 toWorld = glm::scale(label.transform.LocalToWorldMatrix(), Vector3{unit, unit, unit});
  // The pivot counts from the bottom while the box runs y down: height 50 with pivot.y 0 gives y
  // from -50 to 0, all above the pivot.
  return ToScreen(toWorld, Rect{-pivot.x * size.x, -(1 - pivot.y) * size.y, size.x, size.y});
}

bool CameraView::LabelUnderCanvas(const Text& label, const std::vector<Rect>& covers) const {
  return UiCover::Overlaps(LabelBox(label), covers);
}

Rect CameraView::ToScreen(const Matrix4& toWorld, const Rect& box) const {
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (Vector2 corner : {Vector2{box.x, box.y}, Vector2{box.x + box.width, box.y}, Vector2{box.x, box.y + box.height},
                         Vector2{box.x + box.width, box.y + box.height}}) {
    // y is negated because the box runs down and the plane's own y runs up. All four corners
    // count, since a turned box can have any of them outermost.
    const auto at = ToScreen(Vector3(toWorld * Vector4(corner.x, -corner.y, 0, 1)));
    if (!at) return {};
    x0 = std::min(x0, at->x), x1 = std::max(x1, at->x), y0 = std::min(y0, at->y), y1 = std::max(y1, at->y);
  }
  return Rect{x0, y0, x1 - x0, y1 - y0};
}

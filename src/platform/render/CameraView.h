// Where the main camera puts things on the screen: its view-projection for a screen size,
// and world points and boxes taken to screen pixels. The window draws with it and tests
// and game code ask it where something is framed, so both agree to the pixel.
#pragma once

#include "platform/base/Math.h"
#include "platform/ui/UI.h"

#include <optional>
#include <vector>

class Camera;

struct CameraView {
  Matrix4 viewProj{1};
  Vector3 position{0, 0, 0};
  Vector3 forward{0, 0, 1};
  Vector3 right{1, 0, 0};
  Vector3 up{0, 1, 0};
  int width = 1, height = 1;  ///< pixels
  /// Pixels at the top of the screen where the world is not drawn: the camera's reserved
  /// strip. What the view would put there (the far distance beyond its picture) stays
  /// hidden behind whatever holds the strip.
  float worldTop = 0;

  /// The view of `camera` (nullptr: the fallback view of a scene without a camera) on a
  /// screen of `width` x `height` pixels, with the camera's reserved top strip kept clear.
  static CameraView Of(const Camera* camera, int width, int height);
  /// The pixel (y down) where a world point lands, or nothing when it lies behind the eye.
  std::optional<Vector2> ToScreen(Vector3 world) const;
  /// The screen rectangle around `box` (in the XY plane of `toWorld`, y down as a canvas
  /// lays it out); empty when any corner lies behind the eye.
  Rect ToScreen(const Matrix4& toWorld, const Rect& box) const;
  /// The screen rectangle of a world label's whole box (its rect transform's size around
  /// its pivot, in its canvas's units), which holds the text however it is laid out.
  Rect LabelBox(const Text& label) const;
  /// True when a world label is left out because a screen canvas draws over its box
  /// (`covers`: UiCover::Rects() of the frame). The renderer and the checks share it.
  bool LabelUnderCanvas(const Text& label, const std::vector<Rect>& covers) const;
};

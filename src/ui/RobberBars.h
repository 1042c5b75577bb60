// The shoot-out's read-out: over every robber still standing, a health bar that falls with
// each hit and, under it, how far it still has to run to the snake. Copies of one hidden
// bar on the HUD, placed each frame where the robber's head is on the screen.
#pragma once

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Fields.h"

#include <string>
#include <vector>

class RectTransform;
class Robber;

class RobberBars : public Component {
 public:
  float above = 2.3f;       ///< world units above a robber's feet
  Vector2 offset{0, 40};    ///< canvas units from there, y up
  float margin = 20;

  /// The bars now shown, in the order of FindObjectsOfType<Robber>().
  const std::vector<Ref<RectTransform>>& Bars() const { return _bars; }
  /// What the run line says for `metres` still to run: "5 m to go".
  static std::string RunLine(float metres);

  void LateUpdate() override;
  void Fields(FieldVisitor& v) override;

 private:
  Ref<RectTransform> _template;  // a hidden bar: a Slider, and a Text child for the run
  std::vector<Ref<RectTransform>> _bars;
};

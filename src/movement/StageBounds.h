// Keeps the snake's root inside the stage: the stage has a visible rim and no way off it,
// so a player who steers to the edge slides along it instead of running off forever.
#pragma once

#include "platform/Component.h"
#include "platform/Fields.h"
#include "platform/Math.h"

class StageBounds : public Component {
 public:
  /// World x/z rectangle the object's position is held in (x, z of min and max).
  Vector2 Min() const { return _min; }
  Vector2 Max() const { return _max; }

  void Update() override;
  void Fields(FieldVisitor& v) override;

 private:
  Vector2 _min{-10, -10};  // world x, z
  Vector2 _max{10, 10};    // world x, z
};

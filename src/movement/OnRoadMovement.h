// Road movement: the spline follower carries the snake along the road, and the joystick
// only shifts it sideways within the road and turns the head a little. Added to the
// snake's root object at the road entry, so its defaults are the values in force.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

class SplineFollower;
class Joystick;
class SnakePartEntity;

class OnRoadMovement : public Component {
 public:
  void SetMainPart(SnakePartEntity& mainPart);

  /// Takes the HUD's joystick, the follower on this object and its vertical offset.
  void Start() override;
  /// Eases the follower's sideways offset toward stick x `_maxXroadOffset` at 3 per second
  /// and the head's yaw toward stick x `_maxYroadRotationOffset` at 5 per second.
  void Update() override;
  void Fields(FieldVisitor& v) override;

 private:
  float _maxXroadOffset = 1.7f;          // world units either side of the centre line
  float _maxYroadRotationOffset = 26;    // degrees either way about the vertical axis
  Ref<SplineFollower> _follower;
  Ref<Joystick> _joystick;
  float _startOffsetY = 0;               // the follower's up offset at the entry, kept
  Ref<SnakePartEntity> _mainPArt;        // the head, whose model turns
};

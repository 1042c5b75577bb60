// The follower of every non-head part: each physics step it pulls the part towards the
// part ahead (its forward part) and turns it to face that part.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/Transform.h"

class SnakePartMovemet : public Component {
 public:
  /// Gap kept between two parts' boxes, world units.
  static constexpr float offsetBetweenParts = 0.35f;

  Ref<Transform> ForwardPart() const { return _forwardPart; }
  float MaxDistance() const { return _maxDistanceFromForwardPart; }
  bool IsMainPartOnRoad() const { return _isMainPartOnRoad; }

  /// Follows `forwardPart` from now on and recomputes the spacing.
  void SetForwardPart(Ref<Transform> forwardPart);
  /// Spacing = half the forward part's depth + offsetBetweenParts + half this part's depth,
  /// each depth being the BoxCollider's z size times the local z scale.
  void CalculateMaxDistace();
  /// From now on the part also takes its height from the part ahead (the road).
  void ChangeFollowingToRoad() { _isMainPartOnRoad = true; }
  /// Faces the forward part, turning only about the vertical axis.
  void LookAtForwardPart();

  void Awake() override;
  void FixedUpdate() override;
  void Fields(FieldVisitor& v) override;

 private:
  Ref<Transform> _forwardPart;
  float _maxDistanceFromForwardPart = 0;  // world units
  float _speed = 3;                       // fraction of the gap per second at full pull
  bool _isMainPartOnRoad = false;
};

// The crown over the snake's head: the first-time player's eye goes to it at once, and it
// moves to whichever wallet is the head after a merge or growth. Kept by the main scene,
// it spawns its crown into each level as the level comes and hides it when the head goes
// or the snake reaches the finish.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

class GameObject;

class HeadMarker : public Component {
 public:
  float height = 2.15f;   ///< above the head's origin, in the head's own scale
  float bob = 0.12f;      ///< world units up and down
  float spin = 90;        ///< degrees a second about the vertical

  /// The crown now in the level, or an empty handle.
  Ref<GameObject> Crown() const { return _crown; }

  void LateUpdate() override;
  void Fields(FieldVisitor& v) override;

 private:
  Prefab _crownTemplate;
  Ref<GameObject> _crown;
};

// Makes the chain's actions visible: the pulse of the wave that runs down the chain, and
// the particle bursts of a part that grows and of a part that is appended.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

class Transform;
class SnakePartEntity;

class SnakeActionsVisualizer : public Component {
 public:
  /// Swells `tr` once by half its local scale and back, over 0.2 s.
  void PunchScale(Transform& tr);
  /// Burst at the part's digit label, 0.75 of the part's scale; gone after 2 s.
  void ApplyVfxOnGrowUp(SnakePartEntity& part);
  /// Burst at the part, 1/2.5 of the part's scale; gone after 2 s.
  void ApplyVfxOnAppendPart(SnakePartEntity& part);

  void Fields(FieldVisitor& v) override {
    v("_growUpVfx", _growUpVfx);
    v("_AppentVfx", _AppentVfx);
  }

 private:
  Prefab _growUpVfx;
  Prefab _AppentVfx;
};

// A component that builds one VFX from an effect template set in the scene file and hands
// it out to whoever wants to fire that effect.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "util/VFX.h"

#include <optional>

class VFXcaster : public Component {
 public:
  void Start() override;
  void Fields(FieldVisitor& v) override;

  /// The VFX built before the first frame; nullptr before that.
  VFX* GetVFX() { return _VFX ? &*_VFX : nullptr; }

 private:
  Prefab _VFXprefab;          ///< the effect template, set in the scene file
  std::optional<VFX> _VFX;    ///< built from _VFXprefab in Start
};

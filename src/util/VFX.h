// One-shot particle effects with a chained interface:
//   VFX(prefab).SummonEffect(pos).SetSartColor(red).PlayAndDestroy();
// Each SummonEffect spawns a new copy and forgets the previous one; the colour calls and
// PlayAndDestroy act on the latest copy, so SummonEffect comes first.
#pragma once

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/base/Math.h"
#include "platform/core/Object.h"
#include "platform/render/Render.h"

class VFX {
 public:
  /// Keeps the template; nothing is spawned yet.
  explicit VFX(Prefab vfxPrefab);

  const Prefab& VfxPrefab() const { return _vfxPrefab; }
  void SetVfxPrefab(Prefab prefab) { _vfxPrefab = std::move(prefab); }

  /// Spawns a copy of the template at `pos` (world units) with no rotation. The copy
  /// needs a ParticleSystem (on its root, else the first in its children): DataError.
  VFX& SummonEffect(Vector3 pos);
  /// Start colour of the latest copy's particles.
  VFX& SetSartColor(Color color);
  /// Colour of the latest copy's particle material.
  VFX& SetMaterialColor(Color color);
  /// Plays the latest copy and destroys it after its duration (seconds of scaled time).
  void PlayAndDestroy();

  /// The latest copy, or an empty handle before SummonEffect (or once it has gone).
  const Ref<GameObject>& Instantiated() const { return _vfxInstantiated; }

 private:
  ParticleSystem& Effect(const char* operation) const;

  Ref<ParticleSystem> _ps;
  Prefab _vfxPrefab;
  Ref<GameObject> _vfxInstantiated;
};

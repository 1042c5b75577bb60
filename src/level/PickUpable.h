// The base of every collectible lying in a level: shows its pick-up effect under the
// level's shared effect parent (the object tagged "VFXcollector") and removes the item.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/base/Math.h"

class GameObject;
class Transform;

class PickUpable : public Component {
 public:
  /// Finds the object tagged "VFXcollector"; a level without one throws
  /// MissingReferenceError naming the item.
  void Start() override;
  void Fields(FieldVisitor& v) override { v("_parentForVfx", _parentForVfx); }

  /// Spawns `vfxPickUp` (when set) at `VfxPosition` (world units) with no rotation under
  /// the effect parent, keeping its world position; then destroys `item` (end of frame)
  /// when `needToDestroyPickUpItem`.
  virtual void PickUp(GameObject& item, const Prefab& vfxPickUp, Vector3 VfxPosition, bool needToDestroyPickUpItem);

  Transform* ParentForVfx() const { return _parentForVfx.Get(); }

 protected:
  Ref<Transform> _parentForVfx;  // the effect parent, found before the first frame
};

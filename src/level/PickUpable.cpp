// The effect goes under one shared parent so that effects outlive the item they came from
// and a level can find (and clear) them in one place.
#include "level/PickUpable.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

void PickUpable::Start() {
  GameObject* collector = GameObject::FindWithTag("VFXcollector");
  if (!collector)
    throw MissingReferenceError(Describe() +
                                ": no object tagged \"VFXcollector\" in the loaded scenes; a level with "
                                "pick-ups needs one as the parent of their effects");
  _parentForVfx = Ref<Transform>(&collector->transform);
}

void PickUpable::PickUp(GameObject& item, const Prefab& vfxPickUp, Vector3 VfxPosition, bool needToDestroyPickUpItem) {
  if (vfxPickUp) {
    GameObject& effect = Instantiate(vfxPickUp, VfxPosition, Quaternion{1, 0, 0, 0});
    effect.transform.SetParent(&*_parentForVfx, true);
  }
  if (needToDestroyPickUpItem) Destroy(item);
}

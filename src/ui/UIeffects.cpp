#include "ui/UIeffects.h"

#include "platform/GameObject.h"
#include "platform/Registry.h"
#include "platform/Render.h"

REGISTER_COMPONENT(UIeffects);
REGISTER_ACTION(UIeffects, FireConfeti);

void UIeffects::FireConfeti() {
  // Inactive children are left out: a level maker switches a burst off by deactivating it.
  for (ParticleSystem* effect : gameObject.GetComponentsInChildren<ParticleSystem>(false)) effect->Play(false);
}

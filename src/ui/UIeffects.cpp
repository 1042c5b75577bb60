#include "ui/UIeffects.h"

#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/render/Render.h"

void UIeffects::ClearConfeti() {
  for (ParticleSystem* effect : gameObject.GetComponentsInChildren<ParticleSystem>(true)) effect->Clear(false);
}

void UIeffects::FireConfeti() {
  // Inactive children are left out: a level maker switches a burst off by deactivating it.
  for (ParticleSystem* effect : gameObject.GetComponentsInChildren<ParticleSystem>(false)) effect->Play(false);
}

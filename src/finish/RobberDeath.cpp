/*
 * Removes components rather than the object; each is looked up first, so an absent one is skipped.
 */
#include "finish/RobberDeath.h"

#include "finish/Robber.h"
#include "platform/core/GameObject.h"
#include "platform/core/Registry.h"
#include "platform/render/Render.h"

REGISTER_COMPONENT(RobberDeath);

void RobberDeath::Death() {
  if (auto* animator = GetComponent<Animator>()) Destroy(*animator);
  if (auto* robber = GetComponent<Robber>()) Destroy(*robber);
}

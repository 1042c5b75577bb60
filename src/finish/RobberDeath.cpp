#include "finish/RobberDeath.h"

#include "finish/Robber.h"
#include "platform/GameObject.h"
#include "platform/Registry.h"
#include "platform/Render.h"

REGISTER_COMPONENT(RobberDeath);

void RobberDeath::Death() {
  if (auto* animator = GetComponent<Animator>()) Destroy(*animator);
  if (auto* robber = GetComponent<Robber>()) Destroy(*robber);
}

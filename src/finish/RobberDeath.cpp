/*
 * TakeDamage goes on using the Robber after Death returns, so the component must outlast that
 * call.
 */
#include "finish/RobberDeath.h"

#include "finish/Robber.h"
#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/render/Render.h"

void RobberDeath::Death() {
  if (auto* animator = GetComponent<Animator>()) Destroy(*animator);
  if (auto* robber = GetComponent<Robber>()) Destroy(*robber);
}

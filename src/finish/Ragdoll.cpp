/*
 * Schedules the removal of the whole object once, on start.
 */
#include "finish/Ragdoll.h"

#include "platform/core/GameObject.h"
#include "platform/core/Registry.h"

REGISTER_COMPONENT(Ragdoll);

void Ragdoll::Start() { Destroy(gameObject, 3.0f); }

/*
 * Passes gameObject, not the component, so the whole body goes.
 */
#include "finish/Ragdoll.h"

#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"

void Ragdoll::Start() { Destroy(gameObject, 3.0f); }

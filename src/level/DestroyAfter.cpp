/*
 * Hands the delay to Destroy once, on waking, so no per-frame countdown is needed.
 */
#include "level/DestroyAfter.h"

#include "platform/core/GameObject.h"
#include "platform/core/Registry.h"

REGISTER_COMPONENT(DestroyAfter);

void DestroyAfter::Awake() { Destroy(gameObject, _seconds); }

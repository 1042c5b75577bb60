/*
 * Awake passes the whole wait to Destroy as a delay, so the component needs no Update or timer of
 * its own.
 */
#include "level/DestroyAfter.h"

#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"

void DestroyAfter::Awake() { Destroy(gameObject, _seconds); }

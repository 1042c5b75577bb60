#include "finish/Ragdoll.h"

#include "platform/GameObject.h"
#include "platform/Registry.h"

REGISTER_COMPONENT(Ragdoll);

void Ragdoll::Start() { Destroy(gameObject, 3.0f); }

// Of two overlapping food wallets only one goes: the engine gives a wallet marked for
// destruction no further contact callbacks, so the second never answers the first.
#include "level/Food.h"

#include "platform/GameObject.h"
#include "platform/Physics.h"
#include "platform/Registry.h"

REGISTER_COMPONENT(Food);

void Food::OnTriggerEnter(BoxCollider& other) {
  if (other.gameObject.GetComponent<Food>()) Destroy(other.gameObject);
}

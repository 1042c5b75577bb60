// Of two overlapping food wallets only one goes: the engine gives a wallet marked for
// destruction no further contact callbacks, so the second never answers the first.
#include "level/Food.h"

#include "platform/core/GameObject.h"
#include "platform/motion/Physics.h"
#include "platform/core/Fields.h"

void Food::OnTriggerEnter(BoxCollider& other) {
  if (other.gameObject.GetComponent<Food>()) Destroy(other.gameObject);
}

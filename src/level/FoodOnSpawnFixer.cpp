// Food-free volumes act only at level start, before the player moves; they must not eat
// food that is later pushed into them, hence the short life.
#include "level/FoodOnSpawnFixer.h"

#include "level/Food.h"
#include "platform/core/GameObject.h"
#include "platform/motion/Physics.h"
#include "platform/core/Fields.h"

void FoodOnSpawnFixer::Start() { StartRoutine(DestroyThis()); }

Routine FoodOnSpawnFixer::DestroyThis() {
  co_await WaitForSeconds{0.1f};
  Destroy(gameObject);
}

void FoodOnSpawnFixer::OnTriggerEnter(BoxCollider& other) {
  if (other.gameObject.GetComponent<Food>()) Destroy(other.gameObject);
}

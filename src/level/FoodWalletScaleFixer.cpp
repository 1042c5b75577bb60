// Applied once at creation, multiplying the template's own scale.
#include "level/FoodWalletScaleFixer.h"

#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "snake/SnakePartEntity.h"
#include "snake/SnakePartFactory.h"

void FoodWalletScaleFixer::Awake() {
  _factory = Ref<SnakePartFactory>(GetComponent<SnakePartFactory>());
  auto* entity = GetComponent<SnakePartEntity>();
  // Both pointers are dereferenced below, so a wallet lacking either component stops here with an
  // error naming the object.
  if (!_factory || !entity)
    throw DataError(Describe() + ": needs a SnakePartFactory and a SnakePartEntity on the same object");
  const auto row = _factory->GetPrefabAgregatorByDigit(entity->PartDigit());
  // Multiplies in place, so a second run would compound: scale 0.5 with factor 1.2 gives 0.6, then
  // 0.72.
  transform.SetLocalScale(transform.LocalScale() * row.scaleFactor);
}

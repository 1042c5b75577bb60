// Outline pass over every wallet in the loaded scenes, chain parts and food alike.
#include "snake/OulineRechecker.h"

#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/render/Render.h"
#include "snake/SnakePartEntity.h"

void OulineRechecker::RecheckOutlines(int digit) {
  for (SnakePartEntity* wallet : FindObjectsOfType<SnakePartEntity>())
    if (auto* outline = wallet->gameObject.GetComponent<Outline>()) outline->SetEnabled(wallet->PartDigit() > digit);
}

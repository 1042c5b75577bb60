#include "game/RegisterGame.h"

#include "bot/Autopilot.h"

#include "finish/FinishTypes.h"
#include "flow/FlowTypes.h"
#include "level/LevelTypes.h"
#include "movement/MovementTypes.h"
#include "platform/core/GameObject.h"
#include "platform/engine/Engine.h"
#include "snake/SnakePartEntity.h"
#include "snake/SnakeTypes.h"
#include "ui/UiTypes.h"
#include "util/UtilTypes.h"

namespace {

// The autopilot's look at a wallet's digit: the wallet's own, where a label would need its
// text parsed. Depth first over shown objects, as a walk over the labels would meet them:
// a food wallet is its own object, a snake's head the first wallet under the snake.
std::optional<long long> WalletDigit(const GameObject& object) {
  if (!object.ActiveInHierarchy()) return std::nullopt;
  if (const auto* wallet = object.GetComponent<SnakePartEntity>()) return wallet->PartDigit();
  for (const Transform* child : object.transform.Children())
    if (std::optional<long long> digit = WalletDigit(child->gameObject)) return digit;
  return std::nullopt;
}

}  // namespace

void RegisterGame() {
  Autopilot::SetWalletDigitReader(&WalletDigit);
  RegisterEngineTypes();
  RegisterUtilTypes();
  RegisterFlowTypes();
  RegisterSnakeTypes();
  RegisterMovementTypes();
  RegisterLevelTypes();
  RegisterFinishTypes();
  RegisterUiTypes();
}

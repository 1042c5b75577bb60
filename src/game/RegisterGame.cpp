#include "game/RegisterGame.h"

#include "finish/FinishTypes.h"
#include "flow/FlowTypes.h"
#include "level/LevelTypes.h"
#include "movement/MovementTypes.h"
#include "platform/engine/Engine.h"
#include "snake/SnakeTypes.h"
#include "ui/UiTypes.h"
#include "util/UtilTypes.h"

void RegisterGame() {
  RegisterEngineTypes();
  RegisterUtilTypes();
  RegisterFlowTypes();
  RegisterSnakeTypes();
  RegisterMovementTypes();
  RegisterLevelTypes();
  RegisterFinishTypes();
  RegisterUiTypes();
}

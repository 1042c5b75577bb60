// Making a component here instantiates its field visits, which need the complete types
// its references name: hence the headers its own source file reads.
#include "movement/MovementTypes.h"

#include "flow/GameMonitor.h"
#include "flow/GameSounds.h"
#include "movement/CameraController.h"
#include "movement/HeadSnakeMovement.h"
#include "movement/MoveControllerSwitcher.h"
#include "movement/OnRoadMovement.h"
#include "movement/RoadEneter.h"
#include "movement/BankPreview.h"
#include "movement/SplineRoadRandomizer.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Registry.h"
#include "platform/core/Time.h"
#include "platform/motion/Physics.h"
#include "platform/motion/Spline.h"
#include "platform/motion/Tween.h"
#include "platform/services/Services.h"
#include "platform/ui/UI.h"
#include "snake/Snake.h"
#include "snake/SnakePartEntity.h"

void RegisterMovementTypes() {
  ComponentRegistry::Register<CameraController>("CameraController");
  ComponentRegistry::Register<HeadSnakeMovement>("HeadSnakeMovement");
  ComponentRegistry::Register<OnRoadMovement>("OnRoadMovement");
  ComponentRegistry::Register<RoadEneter>("RoadEneter");
  ComponentRegistry::Register<SplineRoadRandomizer>("SplineRoadRandomizer");
  ComponentRegistry::Register<BankPreview>("BankPreview");
}

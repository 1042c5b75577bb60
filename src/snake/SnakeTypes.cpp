// Making a component here instantiates its field visits, which need the complete types
// its references name: hence the headers its own source file reads.
#include "snake/SnakeTypes.h"

#include "flow/GameMonitor.h"
#include "flow/SDKwarapper.h"
#include "persistence/PrefsWrapper.h"
#include "platform/base/Log.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Registry.h"
#include "platform/core/Time.h"
#include "platform/motion/Physics.h"
#include "platform/motion/Tween.h"
#include "platform/render/Render.h"
#include "platform/services/Services.h"
#include "platform/ui/UI.h"
#include "snake/Death.h"
#include "snake/DigitCanvasLookOnCamera.h"
#include "snake/OulineRechecker.h"
#include "snake/Snake.h"
#include "snake/SnakeActionsVisualizer.h"
#include "snake/SnakeMoneyEater.h"
#include "snake/SnakePartEntity.h"
#include "snake/SnakePartFactory.h"
#include "snake/SnakePartMovemet.h"
#include "util/Utils.h"

// Enters nine component classes in ComponentRegistry, each under a string spelled exactly like its
// class. The template argument chooses the type and the string is a separate literal, so renaming
// a class does not change the name it is registered under, and the compiler will not notice the
// two drifting apart. No line uses the result of another, and the function keeps no state of its
// own. A further component needs both its header above and its own line here.
void RegisterSnakeTypes() {
  ComponentRegistry::Register<Death>("Death");
  ComponentRegistry::Register<DigitCanvasLookOnCamera>("DigitCanvasLookOnCamera");
  ComponentRegistry::Register<OulineRechecker>("OulineRechecker");
  ComponentRegistry::Register<Snake>("Snake");
  ComponentRegistry::Register<SnakeActionsVisualizer>("SnakeActionsVisualizer");
  ComponentRegistry::Register<SnakeMoneyEater>("SnakeMoneyEater");
  ComponentRegistry::Register<SnakePartEntity>("SnakePartEntity");
  ComponentRegistry::Register<SnakePartFactory>("SnakePartFactory");
  ComponentRegistry::Register<SnakePartMovemet>("SnakePartMovemet");
}

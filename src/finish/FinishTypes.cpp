// Making a component here instantiates its field visits, which need the complete types
// its references name: hence the headers its own source file reads.
#include "finish/FinishTypes.h"

#include "finish/AnimatorController.h"
#include "finish/Finish.h"
#include "finish/Projectile.h"
#include "finish/Ragdoll.h"
#include "finish/Robber.h"
#include "finish/RobberDeath.h"
#include "finish/RobberSpawner.h"
#include "finish/ShootSystemOnFinish.h"
#include "flow/GameMonitor.h"
#include "flow/GameSounds.h"
#include "flow/SDKwarapper.h"
#include "movement/CameraController.h"
#include "persistence/PrefsWrapper.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Registry.h"
#include "platform/core/Time.h"
#include "platform/motion/Physics.h"
#include "platform/render/Render.h"
#include "platform/services/Services.h"
#include "platform/ui/UI.h"
#include "snake/Death.h"
#include "snake/Snake.h"
#include "snake/SnakePartEntity.h"
#include "util/Utils.h"

// Ties each of the eight finish components to a text name spelled like its class. The compiler
// doesn't compare the text with the template argument, so a renamed class keeps its old name here
// and a misspelt string still compiles. A type left out of this list gets no name from this
// function, even when its header is included above. The calls pass nothing to one another, and the
// order is simply alphabetical.
void RegisterFinishTypes() {
  ComponentRegistry::Register<AnimatorController>("AnimatorController");
  ComponentRegistry::Register<Finish>("Finish");
  ComponentRegistry::Register<Projectile>("Projectile");
  ComponentRegistry::Register<Ragdoll>("Ragdoll");
  ComponentRegistry::Register<Robber>("Robber");
  ComponentRegistry::Register<RobberDeath>("RobberDeath");
  ComponentRegistry::Register<RobberSpawner>("RobberSpawner");
  ComponentRegistry::Register<ShootSystemOnFinish>("ShootSystemOnFinish");
}

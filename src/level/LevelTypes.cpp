// Making a component here instantiates its field visits, which need the complete types
// its references name: hence the headers its own source file reads.
#include "level/LevelTypes.h"

#include "level/DestroyAfter.h"
#include "level/Diamond.h"
#include "level/RoadDiamonds.h"
#include "level/Food.h"
#include "level/FoodOnSpawnFixer.h"
#include "level/FoodSpawner.h"
#include "level/FoodWalletScaleFixer.h"
#include "level/Gate.h"
#include "level/GateKey.h"
#include "level/LevelLoop.h"
#include "level/MaterialSetter.h"
#include "level/StageDressing.h"
#include "level/StayOnRoad.h"
#include "level/TurnAndBob.h"
#include "level/TutorLineRenderer.h"
#include "level/StageBounds.h"
#include "persistence/PrefsWrapper.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/motion/Physics.h"
#include "platform/motion/Spline.h"
#include "platform/motion/Tween.h"
#include "platform/render/Render.h"
#include "platform/services/Services.h"
#include "snake/Snake.h"
#include "snake/SnakePartEntity.h"
#include "snake/SnakePartFactory.h"
#include "snake/SnakePartMovemet.h"

// Ties each component type to the string by which scene files name it, so this has to run before a
// scene using any of them loads. The strings are separate from the C++ names: renaming a class
// leaves existing scenes valid, while changing a string here breaks scenes that still use the old
// one. A new level component needs its header above and a line here.
void RegisterLevelTypes() {
  ComponentRegistry::Register<DestroyAfter>("DestroyAfter");
  // Only the concrete type is registered; the fields of its base PickUpable come along because
  // Diamond::Fields calls the base visit first.
  ComponentRegistry::Register<Diamond>("Diamond");
  ComponentRegistry::Register<RoadDiamonds>("RoadDiamonds");
  ComponentRegistry::Register<Food>("Food");
  ComponentRegistry::Register<FoodOnSpawnFixer>("FoodOnSpawnFixer");
  ComponentRegistry::Register<FoodSpawner>("FoodSpawner");
  // The field visit is inline and its header only forward-declares SnakePartFactory, so this line
  // relies on the factory's header included above.
  ComponentRegistry::Register<FoodWalletScaleFixer>("FoodWalletScaleFixer");
  ComponentRegistry::Register<Gate>("Gate");
  ComponentRegistry::Register<GateKey>("GateKey");
  ComponentRegistry::Register<LevelLoop>("LevelLoop");
  ComponentRegistry::Register<MaterialSetter>("MaterialSetter");
  ComponentRegistry::Register<StageBounds>("StageBounds");
  ComponentRegistry::Register<StageDressing>("StageDressing");
  ComponentRegistry::Register<StayOnRoad>("StayOnRoad");
  ComponentRegistry::Register<TurnAndBob>("TurnAndBob");
  ComponentRegistry::Register<TutorLineRenderer>("TutorLineRenderer");
}

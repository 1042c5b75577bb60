/*
 * Runs the end of a level as one coroutine, started when a collider enters the trigger and
 * continued only if its object has a Snake. It announces the finish, switches the HUD, starts the
 * camera's glide and places the snake facing the spawner. After a pause it spawns the robbers,
 * then sets up and starts the shooting.
 */
#include "finish/Finish.h"

#include "snake/SnakePartEntity.h"
#include "util/GameEvents.h"

#include "finish/RobberSpawner.h"
#include "finish/ShootSystemOnFinish.h"
#include "movement/CameraController.h"
#include "persistence/PrefsWrapper.h"
#include "platform/core/GameObject.h"
#include "platform/motion/Physics.h"
#include "platform/core/Fields.h"
#include "snake/Snake.h"
#include "snake/SnakePartEntity.h"
#include "ui/InGameUI.h"
#include "ui/UIcontroller.h"

namespace {
constexpr float kCameraGlide = 0.75f;    // seconds
// 0.15 s more than the time given to the camera's glide.
constexpr float kRobbersDelay = 0.9f;    // seconds after the snake's arrival
}  // namespace

void Finish::Fields(FieldVisitor& v) {
  v("_spawner", _spawner);
  v("_cameraHelperOnPlayer", _cameraHelperOnPlayer);
  v("_snakeHelper", _snakeHelper);
  v("_ineractable", _ineractable);
}

void Finish::OnTriggerEnter(BoxCollider& other) {
  if (_ineractable) StartRoutine(FinishCour(Ref<BoxCollider>(&other)));
}

Routine Finish::FinishCour(Ref<BoxCollider> other) {
  if (!_ineractable) co_return;
  Snake* snake = other->gameObject.GetComponent<Snake>();
  if (!snake) co_return;

  // Raised before the root is moved, so the position is where the snake arrived.
  GameEvent<game_events::FinishReached>::Raise({snake->GetMainPart().transform.Position()});
  InGameUI& hud = UIcontroller::Instance().InGameUI();
  hud.SetActiveJoystick(false);
  hud.TutorHandTapSetActive(true);

  snake->PrepareSnakeToFinishStage();
  snake->DestroyTail();

  Transform& camera = *snake->GetCameraTransform();
  auto* rig = camera.gameObject.GetComponent<CameraController>();
  if (!rig) throw MissingReferenceError(camera.gameObject.Describe() + ": the snake's camera has no CameraController");
  // Started on the rig and not awaited: the steps below run at once, beside the glide.
  rig->StartRoutine(rig->OnFinishCour(_cameraHelperOnPlayer, kCameraGlide));

  Transform& root = snake->transform;
  root.SetLocalScale({1, 1, 1});
  root.SetPosition(_snakeHelper->Position());
  // Comes after SetPosition because the direction depends on where the root stands.
  root.LookAt(_spawner->transform.Position());

  PrefsWrapper::SetLastLevelDigit(snake->GetMainPart().PartDigit());

  auto* shooter = snake->gameObject.GetComponent<ShootSystemOnFinish>();
  if (!shooter)
    throw MissingReferenceError(snake->gameObject.Describe() + ": the snake's root needs a ShootSystemOnFinish");
  // References rather than raw pointers are carried across the wait, during which the objects may
  // be destroyed.
  Ref<ShootSystemOnFinish> shootSys(shooter);
  Ref<Snake> snakeRef(snake);

  co_await WaitForSeconds{kRobbersDelay};

  _spawner->SpawnRobbers(*shootSys);
  shootSys->SetupMainHeadEntity(snakeRef->GetMainPart());
  shootSys->StartWork();
  _ineractable = false;
}

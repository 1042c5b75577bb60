// The road switch. The head's digit plays no part in it: any head may ride the road.
#include "movement/RoadEneter.h"

#include "snake/SnakePartEntity.h"
#include "util/GameEvents.h"

#include "movement/CameraController.h"
#include "movement/MoveControllerSwitcher.h"
#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/motion/Physics.h"
#include "platform/motion/Spline.h"
#include "platform/services/Services.h"
#include "snake/Snake.h"
#include "flow/GameSounds.h"

#include <string>

void RoadEneter::Fields(FieldVisitor& v) { v("_spline", _spline); }

// The layer name is tested before the component lookup, and both must pass; otherwise the crossing
// has no effect at all.
void RoadEneter::OnTriggerEnter(BoxCollider& other) {
  GameObject& body = other.gameObject;
  if (body.LayerName() != "Snake") return;
  auto* snake = body.GetComponent<Snake>();
  if (!snake) return;

  GameSounds::Play("RoadEnter");
  // The places are copied out before DestroyTail runs, and the event is raised after it, so
  // listeners work from positions and need no live parts. The head, empty references and inactive
  // parts are left out of the list.
  game_events::TailTaken taken;
  for (const Ref<SnakePartEntity>& part : snake->SnakeParts())
    if (part && !part->IsHeadPart() && part->gameObject.ActiveSelf()) taken.parts.push_back(part->transform.Position());
  snake->DestroyTail();
  GameEvent<game_events::TailTaken>::Raise(taken);
  auto* follower = body.GetComponent<SplineFollower>();
  if (!follower)
    throw MissingReferenceError(Describe() + ": the snake '" + body.name +
                                "' has no SplineFollower to ride the road; add one to its root object");
  follower->SetSpline(&*_spline);

  // The rig is looked up on the snake's own camera transform, so the road needs no camera
  // reference of its own.
  Ref<Transform> camera = snake->GetCameraTransform();
  auto* rig = camera->GetComponent<CameraController>();
  if (!rig)
    throw MissingReferenceError("the snake's _camera '" + camera->gameObject.name + "' carries no CameraController");
  rig->OnEnterRoad();

  snake->ChangeNotMainPartsMovemingPattern();
  // The switcher is a temporary that does its work in this one call and is gone at the end of the
  // statement.
  MoveControllerSwitcher(Ref<Transform>(snake->transform)).SwitchToRoadController();
  Debug::Log(std::to_string(snake->SnakeParts().size()) + " after road enter");
}

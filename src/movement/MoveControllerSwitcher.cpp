/*
 * Hands the snake's root from free steering to road movement, disabling the first before adding
 * the second so that both don't drive it together.
 */
#include "movement/MoveControllerSwitcher.h"

#include "movement/HeadSnakeMovement.h"
#include "movement/OnRoadMovement.h"
#include "platform/core/GameObject.h"
#include "snake/Snake.h"

MoveControllerSwitcher::MoveControllerSwitcher(Ref<Transform> headSnake) : _headSnake(std::move(headSnake)) {}

void MoveControllerSwitcher::SwitchToRoadController() {
  GameObject& root = _headSnake->gameObject;
  if (auto* steering = root.GetComponent<HeadSnakeMovement>()) steering->SetEnabled(false);
  auto* snake = root.GetComponent<Snake>();
  if (!snake) throw MissingReferenceError(root.Describe() + ": road movement needs the Snake on the snake's root object");
  // Each call adds a component, so the switch is meant for one call per root.
  OnRoadMovement& road = root.AddComponent<OnRoadMovement>();
  road.SetMainPart(snake->GetMainPart());
}

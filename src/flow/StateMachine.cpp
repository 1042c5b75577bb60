/*
 * Stores the new state, which must not be null, before starting its routine, so that routine
 * already finds itself current.
 */
#include "flow/StateMachine.h"

void StateMachine::SetState(std::shared_ptr<State> state) {
  CurrentState = std::move(state);
  StartRoutine(CurrentState->Start());
}

StateMachine::~StateMachine() = default;

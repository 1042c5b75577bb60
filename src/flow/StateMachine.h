// A component that holds one State at a time and runs the entered state's routine on itself.
#pragma once

#include "flow/State.h"
#include "platform/core/Component.h"

#include <memory>

class StateMachine : public Component {
 public:
  ~StateMachine() override = 0;  // abstract: concrete machines derive from it
  /// Stores `state` as the current one and starts its routine on this component.
  void SetState(std::shared_ptr<State> state);

 protected:
  std::shared_ptr<State> CurrentState;
};

// A state of a StateMachine: one routine run when the state is entered. No game flow uses
// it yet; the base routine ends at once.
#pragma once

#include "platform/core/Routine.h"

class State {
 public:
  virtual ~State() = 0;  // abstract: concrete states derive from it
  /// Runs on the machine's component when the state is entered.
  virtual Routine Start();
};

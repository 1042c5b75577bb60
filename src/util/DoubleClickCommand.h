// The command the input handler publishes through the Mediator for two taps in quick succession.
// Carries no data.
#pragma once

#include "util/ICommand.h"

class DoubleClickCommand : public ICommand {
 public:
  ~DoubleClickCommand() override;
};

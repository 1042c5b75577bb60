// The command the input handler publishes through the Mediator for one tap.
// Carries no data.
#pragma once

#include "util/ICommand.h"

class SingleClickCommand : public ICommand {
 public:
  ~SingleClickCommand() override;
};

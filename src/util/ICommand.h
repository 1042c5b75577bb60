// The marker of every command sent through the Mediator. Carries nothing; the command's
// C++ type is what subscribers are keyed by.
#pragma once

class ICommand {
 public:
  virtual ~ICommand();
};

// Out-of-line destructor: gives the command's vtable one home.
#include "util/SingleClickCommand.h"

SingleClickCommand::~SingleClickCommand() = default;

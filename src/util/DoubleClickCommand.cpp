// Out-of-line destructor: gives the command's vtable one home.
#include "util/DoubleClickCommand.h"

DoubleClickCommand::~DoubleClickCommand() = default;

// Out-of-line destructor: gives the marker's vtable one home.
#include "util/ICommand.h"

ICommand::~ICommand() = default;

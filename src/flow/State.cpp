/*
 * Supplies what derived states fall back on: an empty entry routine and the destructor body their
 * own destructors call.
 */
#include "flow/State.h"

Routine State::Start() { co_return; }

State::~State() = default;

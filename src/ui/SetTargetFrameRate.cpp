/*
 * Makes a single request in Awake and keeps no state.
 */
#include "ui/SetTargetFrameRate.h"

#include "platform/core/Registry.h"
#include "platform/services/Services.h"

REGISTER_COMPONENT(SetTargetFrameRate);

void SetTargetFrameRate::Awake() { Application::SetTargetFrameRate(60); }

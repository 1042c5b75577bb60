#include "ui/SetTargetFrameRate.h"

#include "platform/Registry.h"
#include "platform/Services.h"

REGISTER_COMPONENT(SetTargetFrameRate);

void SetTargetFrameRate::Awake() { Application::SetTargetFrameRate(60); }

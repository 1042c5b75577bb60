/*
 * Makes a single call on Awake and keeps no state.
 */
#include "ui/SetTargetFrameRate.h"

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/services/Services.h"

void SetTargetFrameRate::Awake() { Application::SetTargetFrameRate(60); }

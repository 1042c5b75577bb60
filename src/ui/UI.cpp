/*
 * Claims the singleton place in Awake and releases it in OnDestroy.
 */
#include "ui/UI.h"

#include "platform/core/GameObject.h"
#include "platform/core/Registry.h"

REGISTER_COMPONENT(UI);

void UI::Awake() {
  ClaimInstance();
}

void UI::OnDestroy() {
  ReleaseInstance();
}

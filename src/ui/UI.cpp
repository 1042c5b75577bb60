/*
 * Claims the scene's UI instance on waking and releases it on destruction.
 */
#include "ui/UI.h"

#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"

void UI::Awake() {
  ClaimInstance();
}

void UI::OnDestroy() {
  ReleaseInstance();
}

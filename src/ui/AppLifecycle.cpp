#include "ui/AppLifecycle.h"

#include "flow/GameMonitor.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Fields.h"
#include "ui/InGameUI.h"
#include "ui/PauseMenu.h"
#include "ui/UIcontroller.h"

void AppLifecycle::Fields(FieldVisitor&) {}

bool AppLifecycle::LevelInPlay() {
  GameMonitor* monitor = GameMonitor::InstanceOrNull();
  UIcontroller* ui = UIcontroller::InstanceOrNull();
  if (!monitor || !ui || monitor->IsGameEnded()) return false;
  // The HUD is what a level in play shows; the start of Main before a level has loaded
  // and the win and fail panels hide it.
  if (!ui->InGameUI().gameObject.ActiveInHierarchy()) return false;
  const PauseMenu* pause = FindObjectOfType<PauseMenu>(true);
  return pause && !pause->IsOpened();
}

void AppLifecycle::Update() {
  // Progress needs no flushing here: every preference write is on disk when it returns.
  // What a player would lose is the run itself, so it waits behind the pause panel.
  if (Input::AppPaused() && LevelInPlay()) UIcontroller::Instance().InGameUI().Pause();
}

// Death. The chain is only hidden, not destroyed, so the scene stays intact for the fail
// panel behind it; the level is reloaded from the panel.
#include "snake/Death.h"

#include "flow/GameMonitor.h"
#include "persistence/PrefsWrapper.h"
#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/render/Render.h"
#include "platform/services/Services.h"
#include "snake/Snake.h"
#include "snake/SnakePartEntity.h"
#include "ui/InGameUI.h"
#include "ui/UIcontroller.h"
#include "util/GameEvents.h"

#include <string>

void Death::Fields(FieldVisitor& v) {
  v("_deathVfx", _deathVfx);
  v("_snake", _snake);
}

void Death::Awake() { _snake = Ref<Snake>(GetComponent<Snake>()); }

void Death::DeathFail(float waitSec) { StartRoutine(DeathFailCour(waitSec)); }

Routine Death::DeathFailCour(float waitSec) {
  Haptics::Heavy();
  GameEvent<game_events::SnakeDied>::Raise();
  _deathVfx->transform.SetParent(nullptr, true);
  _deathVfx->Play();
  Debug::Log(std::to_string(_snake->SnakeParts().size()) + " onDeathCalled");
  for (const Ref<SnakePartEntity>& part : _snake->SnakeParts())
    if (part) part->gameObject.SetActive(false);
  // At the finish steering is already gone; its OnDisable stops the body.
  // By registered name: steering lives in the folder above this one.
  if (Component* steering = gameObject.GetComponent("HeadSnakeMovement")) Destroy(*steering);
  PrefsWrapper::SetLastLevelDigit(2);
  InGameUI& hud = UIcontroller::Instance().InGameUI();
  hud.SetActiveJoystick(false);
  hud.TutorHandTapSetActive(false);
  co_await WaitForSeconds{waitSec};
  GameMonitor::Instance().Fail();
}

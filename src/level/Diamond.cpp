// Only the snake's layer collects: food wallets and robbers pass through diamonds.
#include "level/Diamond.h"

#include "persistence/PrefsWrapper.h"
#include "platform/core/GameObject.h"
#include "platform/motion/Physics.h"
#include "platform/core/Fields.h"
#include "platform/services/Services.h"
#include "ui/InGameUI.h"
#include "ui/UIcontroller.h"
#include "util/GameEvents.h"

// Runs for whichever snake collider touches first; the layer test comes before any effect, so
// other bodies cost the player nothing and leave the diamond in place.
void Diamond::OnTriggerEnter(BoxCollider& other) {
  if (other.gameObject.LayerName() != "Snake") return;
  PickUpWithUI();
}

void Diamond::OnCollisionEnter(const Collision& collision) { Debug::Log(collision.gameObject.name); }

void Diamond::PickUpWithUI() {
  GameEvent<game_events::DiamondTaken>::Raise({transform.Position()});
  PickUp(gameObject, _vfx, transform.Position(), true);
  // The balance is written before the HUD call below, which is passed no amount and so cannot be
  // told the new one.
  PrefsWrapper::SetDiamonds(PrefsWrapper::Offset(PrefsWrapper::Diamonds(), 1));
  UIcontroller::Instance().InGameUI().UpdateDiamondsPrefsWrapper();
  Haptics::Light();
}

/*
 * Copies the stored level and balance into the menu's labels; a later change to the store shows
 * only when an update method runs again.
 */
#include "ui/StartMenuUI.h"

#include "persistence/PrefsWrapper.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UI.h"

#include <string>

void StartMenuUI::Fields(FieldVisitor& v) {
  // UpdateLevelText uses this label without a check, unlike the diamond label.
  v.Required("_levelText", _levelText);
  v("_diamondText", _diamondText);
}

void StartMenuUI::Start() {
  UpdateLevelText();
  UpdateDiamondText();
}

void StartMenuUI::UpdateDiamondText() {
  if (_diamondText) _diamondText->text = std::to_string(PrefsWrapper::Diamonds());
}
void StartMenuUI::UpdateLevelText() { _levelText->text = std::to_string(PrefsWrapper::Level()); }

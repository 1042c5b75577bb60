/*
 * Copies the stored level into a label at Start and on each call of UpdateLevelText; the label
 * must be assigned by then.
 */
#include "ui/StartMenuUI.h"

#include "persistence/PrefsWrapper.h"
#include "platform/core/Registry.h"
#include "platform/ui/UI.h"

#include <string>

REGISTER_COMPONENT(StartMenuUI);
REGISTER_ACTION(StartMenuUI, UpdateLevelText);

void StartMenuUI::Fields(FieldVisitor& v) { v("_levelText", _levelText); }
void StartMenuUI::Start() { UpdateLevelText(); }
void StartMenuUI::UpdateLevelText() { _levelText->text = std::to_string(PrefsWrapper::Level()); }

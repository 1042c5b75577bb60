/*
 * Keeps no level of its own: reset, raise and lower each write the value in PrefsWrapper and then
 * refresh the label through ShowStoredLevel. Start does the first refresh, and LoadLevel goes to
 * the main scene without touching the store.
 */
#include "ui/StartMenuButtons.h"

#include "persistence/PrefsWrapper.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/ui/UI.h"

#include <string>

REGISTER_COMPONENT(StartMenuButtons);
REGISTER_ACTION(StartMenuButtons, LoadLevel);
REGISTER_ACTION(StartMenuButtons, ResetProgress);
REGISTER_ACTION(StartMenuButtons, IncreaseLevel);
REGISTER_ACTION(StartMenuButtons, DecreaseLevel);

void StartMenuButtons::Fields(FieldVisitor& v) { v("_levelText", _levelText); }

void StartMenuButtons::Start() {
  if (_levelText) ShowStoredLevel();
}

// Read back after every write, so the label always shows what the store holds.
void StartMenuButtons::ShowStoredLevel() { _levelText->text = std::to_string(PrefsWrapper::Level()); }

void StartMenuButtons::LoadLevel() { SceneManager::LoadScene("Main", LoadSceneMode::Single); }

void StartMenuButtons::ResetProgress() {
  PrefsWrapper::SetLevel(1);
  ShowStoredLevel();
}

void StartMenuButtons::IncreaseLevel() {
  // Steps from the value stored now, not from one remembered at Start, so a change made elsewhere
  // in between is kept.
  PrefsWrapper::SetLevel(PrefsWrapper::Offset(PrefsWrapper::Level(), 1));
  ShowStoredLevel();
}

void StartMenuButtons::DecreaseLevel() {
  PrefsWrapper::SetLevel(PrefsWrapper::Offset(PrefsWrapper::Level(), -1));
  ShowStoredLevel();
}

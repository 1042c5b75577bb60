/*
 * Answers the start menu's button presses. LoadLevel switches scenes, while the other three write
 * the stored level and then refresh the label through ShowStoredLevel.
 */
#include "ui/StartMenuButtons.h"

#include "persistence/PrefsWrapper.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UI.h"

#include <string>

void StartMenuButtons::Fields(FieldVisitor& v) { v("_levelText", _levelText); }

void StartMenuButtons::Start() {
  if (_levelText) ShowStoredLevel();
}

// Read back after every write, so the label always shows what the store holds.
void StartMenuButtons::ShowStoredLevel() { _levelText->text = std::to_string(PrefsWrapper::Level()); }

void StartMenuButtons::LoadLevel() { SceneManager::LoadScene("Main", LoadSceneMode::Single); }

void StartMenuButtons::ResetProgress() {
  // The write has to come first, because ShowStoredLevel reads the store and is not handed the new
  // value.
  PrefsWrapper::SetLevel(1);
  ShowStoredLevel();
}

void StartMenuButtons::IncreaseLevel() {
  PrefsWrapper::SetLevel(PrefsWrapper::Offset(PrefsWrapper::Level(), 1));
  ShowStoredLevel();
}

void StartMenuButtons::DecreaseLevel() {
  PrefsWrapper::SetLevel(PrefsWrapper::Offset(PrefsWrapper::Level(), -1));
  ShowStoredLevel();
}

#include "ui/InGameButtons.h"

#include "flow/Level.h"
#include "persistence/PrefsWrapper.h"
#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/core/Scene.h"
#include "ui/UIcontroller.h"

void InGameButtons::Fields(FieldVisitor& v) { v("_ui", _ui); }

void InGameButtons::Start() { _ui = Ref<UIcontroller>(GetComponent<UIcontroller>()); }

void InGameButtons::Restart() {
  // During play the active scene is the level scene; loading it alone would drop the main
  // scene with the HUD and the game services. Reloading "Main" rebuilds everything and
  // lets its scene manager pick the level for the stored number.
  if (SceneManager::IsLoaded("Main")) {
    SceneManager::LoadScene("Main", LoadSceneMode::Single);
    return;
  }
  SceneManager::LoadScene(SceneManager::GetActiveScene().Name(), LoadSceneMode::Single);
}

void InGameButtons::LoadMainMenuScene() { SceneManager::LoadScene("StartMenuScene", LoadSceneMode::Single); }

void InGameButtons::NextLevel() {
  PrefsWrapper::SetLevel(PrefsWrapper::Offset(PrefsWrapper::Level(), 1));
  Level::SetCurrentLevel(nullptr);
  Restart();
}

void InGameButtons::PreviousLevel() {
  PrefsWrapper::SetLevel(PrefsWrapper::Offset(PrefsWrapper::Level(), -1));
  Level::SetCurrentLevel(nullptr);
  Restart();
}

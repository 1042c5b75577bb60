// Making a component here instantiates its field visits, which need the complete types
// its references name: hence the headers its own source file reads.
#include "flow/FlowTypes.h"

#include "flow/AudioManager.h"
#include "flow/GameMonitor.h"
#include "flow/GameSounds.h"
#include "flow/LevelData.h"
#include "flow/LevelSystem.h"
#include "flow/RSceneManager.h"
#include "flow/SDKwarapper.h"
#include "flow/SfxSynthesizer.h"
#include "flow/ThemeSynthesizer.h"
#include "persistence/GameSettings.h"
#include "persistence/PrefsWrapper.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/services/Audio.h"
#include "platform/services/Services.h"

// Gives the flow components their text names, and two of the scene manager's methods names of
// their own. LevelSystem and the others need just the type, while an action also needs a pointer
// to the member function it stands for.
void RegisterFlowTypes() {
  ComponentRegistry::Register<AudioManager>("AudioManager");
  ComponentRegistry::Register<GameMonitor>("GameMonitor");
  ComponentRegistry::Register<GameSounds>("GameSounds");
  ComponentRegistry::Register<LevelSystem>("LevelSystem");
  ComponentRegistry::Register<RSceneManager>("RSceneManager");
  // The strings are separate from the member pointers, so renaming ReloadGame or ReloadMainScene
  // in the class breaks the pointer at compile time but leaves the text unchanged. Anything that
  // refers to the action by text depends on that spelling.
  ComponentRegistry::RegisterAction<RSceneManager>("RSceneManager", "ReloadGame", &RSceneManager::ReloadGame);
  ComponentRegistry::RegisterAction<RSceneManager>("RSceneManager", "ReloadMainScene", &RSceneManager::ReloadMainScene);
}

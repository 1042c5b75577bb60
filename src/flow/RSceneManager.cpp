#include "flow/RSceneManager.h"

#include "util/GameEvents.h"

#include "flow/GameMonitor.h"
#include "flow/LevelSystem.h"
#include "flow/SDKwarapper.h"
#include "persistence/PrefsWrapper.h"
#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/core/Scene.h"
#include "ui/ShowFPS.h"

void RSceneManager::Fields(FieldVisitor& v) {
  v("_DEBUG", _DEBUG);
  v("_LOAD_LEVEL", _LOAD_LEVEL);
  v("_debugLevel", _debugLevel);
  v("_randomLevelSelector", _randomLevelSelector);
  v("_previousSceneName", _previousSceneName);
  v("_loadedLevel", _loadedLevel);
  v("_reloading", _reloading);
  v("_nextSceneName", _nextSceneName);
  v("_levelEnumIndex", _levelEnumIndex);
}

void RSceneManager::Awake() {
  if (_DEBUG) {
    PrefsWrapper::SetMaxLevelReached(_debugLevel);
    PrefsWrapper::SetLevel(_debugLevel);
    PrefsWrapper::SetLastLevelDigit(2);
    PrefsWrapper::SetDiamonds(0);
  }
  // A duplicate removes itself but still runs the rest of its wake-up, as it always did.
  ClaimInstance();
  // Runs up to its first wait now, before any component of the main scene has started, so
  // the level selection draws with its authored weights.
  if (_LOAD_LEVEL) StartRoutine(LoadAppropriateScene());
}

void RSceneManager::OnDestroy() {
  ReleaseInstance();
}

Routine RSceneManager::LoadAppropriateScene() {
  ShowFPS::AddOrReplaceValue("First line cor", "", 100);
  _levelEnumIndex = PrefsWrapper::Offset(PrefsWrapper::Level(), -1);
  std::string name;
  if (_reloading) {
    name = _previousSceneName;
  } else {
    ShowFPS::AddOrReplaceValue("If not reloading in cor", "", 100);
    // A stored level of 0 or below (the debug buttons apply no bound) plays the first
    // level's scene: the groups start at level 2.
    if (_levelEnumIndex <= static_cast<int>(Scenes::Level1))
      name = kScenesNames[static_cast<int>(Scenes::Level1)];
    else
      name = _randomLevelSelector->GetRandomLevel();
  }
  _nextSceneName = name;

  if (_previousSceneName.empty()) {
    Load(name);
  } else {
    LoadNextUnloadPrevious(name);
    while (!SceneManager::IsLoaded(_nextSceneName)) {
      co_await NextFrame{};
      GameMonitor::Instance().Reload();
    }
  }
  if (!_reloading) {
    StartRoutine(SDKwarapper::TryToLogLevelStartEventVEXO(PrefsWrapper::Level()));
    GameEvent<game_events::LevelStarted>::Raise({PrefsWrapper::Level()});
  }
  _reloading = false;

  while (!SceneManager::IsLoaded(_nextSceneName)) co_await NextFrame{};
  SceneManager::SetActiveScene(*SceneManager::GetSceneByName(_nextSceneName));
}

void RSceneManager::ReloadGame() {
  // Nothing has been loaded yet (level loading switched off, or a restart pressed before
  // the first level arrived): there is no scene to play again, so bring in the stored
  // level as a fresh start instead of asking for a scene without a name.
  if (_previousSceneName.empty()) {
    StartRoutine(LoadAppropriateScene());
    return;
  }
  _reloading = true;
  UnLoad(_loadedLevel);
  StartRoutine(LoadAppropriateScene());
}

void RSceneManager::Load(std::string_view sceneName) {
  SceneManager::LoadScene(sceneName, LoadSceneMode::Additive);
  _loadedLevel = _previousSceneName = std::string(sceneName);
}

void RSceneManager::LoadNextUnloadPrevious(std::string_view sceneName) {
  SceneManager::LoadScene(sceneName, LoadSceneMode::Additive);
  UnLoad(_previousSceneName);
  _previousSceneName = _loadedLevel = std::string(sceneName);
}

void RSceneManager::UnLoad(std::string_view sceneName) {
  if (!sceneName.empty() && SceneManager::IsLoaded(sceneName)) SceneManager::UnloadScene(sceneName);
}

Routine RSceneManager::SetSceneActive(std::string sceneName) {
  while (!SceneManager::IsLoaded(sceneName)) co_await NextFrame{};
  SceneManager::SetActiveScene(*SceneManager::GetSceneByName(sceneName));
}

void RSceneManager::ReloadMainScene() {
  SceneManager::LoadScene(SceneManager::GetActiveScene().Name(), LoadSceneMode::Single);
}

void RSceneManager::MoveObjectToCurrentScene(GameObject& obj) {
  Scene* scene = SceneManager::GetSceneByName(_loadedLevel);
  if (!scene) throw MissingReferenceError("the level scene '" + _loadedLevel + "' is not loaded; cannot move " +
                                          obj.Describe() + " into it");
  SceneManager::MoveGameObjectToScene(obj, *scene);
}

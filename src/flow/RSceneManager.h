// Brings level scenes in and out on top of the long-lived main scene: chooses the scene for
// the stored level, loads it additively, unloads the previous one, restarts the current one
// after a failure, makes it the active scene and reports each new level's start.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/SceneSingleton.h"
#include "platform/core/Fields.h"

#include <string>
#include <string_view>

class GameObject;
class LevelSystem;

class RSceneManager : public Component, public SceneSingleton<RSceneManager> {
 public:
  /// Level scenes chosen by name instead of through the level groups; the value's name is
  /// the scene name (index 0 always plays "Level1").
  enum class Scenes { Level1 = 0 };
  static constexpr const char* kScenesNames[] = {"Level1"};

  /// The live scene manager; throws MissingReferenceError when the main scene is not loaded.

  /// The load routine: chooses, loads (unloading the previous level scene), sends the
  /// level start unless restarting, and makes the new scene active once it has loaded.
  /// Start it on this component: StartRoutine(LoadAppropriateScene()).
  Routine LoadAppropriateScene();
  /// Restarts the level in play: unloads it and loads the same scene again, without a
  /// level-start event. Before any level scene was loaded it loads the stored level.
  void ReloadGame();
  /// Requests an additive load; the name becomes the loaded and previous level.
  void Load(std::string_view sceneName);
  /// Requests an additive load, unloads the previous level, then remembers the new name.
  void LoadNextUnloadPrevious(std::string_view sceneName);
  /// Requests the unloading of a loaded scene of that name; otherwise nothing.
  void UnLoad(std::string_view sceneName);
  /// Routine: makes the named scene active once it is loaded (waiting frame by frame).
  Routine SetSceneActive(std::string sceneName);
  /// Loads the active scene again by name, replacing every scene.
  void ReloadMainScene();
  /// Moves a top-level object into the level scene loaded last.
  void MoveObjectToCurrentScene(GameObject& obj);

  const std::string& LoadedLevel() const { return _loadedLevel; }
  const std::string& NextSceneName() const { return _nextSceneName; }
  int LevelEnumIndex() const { return _levelEnumIndex; }
  /// The level scene loaded last, or "" before the first load.
  const std::string& PreviousSceneName() const { return _previousSceneName; }
  bool Reloading() const { return _reloading; }

  void Awake() override;
  void OnDestroy() override;
  void Fields(FieldVisitor& v) override;

 private:

  bool _DEBUG = false;      // DEBUGGING: overwrite the stored progress at creation
  bool _LOAD_LEVEL = true;  // start loading a level at creation
  int _debugLevel = 1;      // level written in debug mode
  Ref<LevelSystem> _randomLevelSelector;
  std::string _previousSceneName;  // "" stands for none: no scene has an empty name
  std::string _loadedLevel;
  bool _reloading = false;
  std::string _nextSceneName;
  int _levelEnumIndex = 0;
};

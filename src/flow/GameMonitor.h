// The main scene's referee of the level in play: whether it has ended, whether it was won,
// whether the game is paused. Runs the win and fail sequences (analytics, stored progress,
// confetti, menu), pauses through the time scale and answers the debug keys Space, W, F.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/SceneSingleton.h"
#include "platform/core/Fields.h"

class RSceneManager;
class UIcontroller;
class InGameButtons;
class UIeffects;

class GameMonitor : public Component, public SceneSingleton<GameMonitor> {
 public:
  /// The live monitor; throws MissingReferenceError when the main scene is not loaded.
  /// The live monitor, or nullptr (for callers that may run without a main scene).

  /// True from a win or a fail until the next Reload.
  bool IsGameEnded() const { return _isGameEnded; }
  void SetIsGameEnded(bool value) { _isGameEnded = value; }
  /// True from a win until the next Reload.
  bool IsGameWinned() const { return _isGameWinned; }
  /// True while paused (time scale 0).
  bool IsOnPause() const { return _isOnPause; }
  void SetIsOnPause(bool value) { _isOnPause = value; }
  /// Scaled seconds since the last Reload (does not grow while paused).
  float SpentTime() const { return _spentTime; }

  /// Logs "WinCalled", sends "LevelCompleted", advances MaxLevelReached and Level, fires
  /// the confetti and opens the win menu. No guard: every call repeats every step.
  void Win();
  /// Once per level: "LevelFailed" and the fail menu. Does nothing once the level ended.
  void Fail();
  /// Time scale 0, then IsOnPause.
  void Pause();
  /// Time scale 1, then not IsOnPause.
  void UnPause();
  /// Clears the flags and the spent time and resets the UI; leaves the time scale alone.
  void Reload();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void Fields(FieldVisitor& v) override;

  bool DEBUG_MODE = false;  ///< editor switch without behaviour: the debug keys always work

 private:

  Ref<RSceneManager> _sceneManager;  // editor reference; the monitor itself does not use it
  Ref<UIcontroller> _ui;             // required: menus and UI reset
  Ref<InGameButtons> _buttons;       // editor reference; the monitor itself does not use it
  Ref<UIeffects> _uiEffects;         // required: the win's confetti
  bool _isGameEnded = false;
  bool _isGameWinned = false;
  bool _isOnPause = false;
  float _spentTime = 0;
  bool _isDuplicate = false;  // a second monitor that is removing itself
};

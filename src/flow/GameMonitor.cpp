/*
 * Keeps the state of the level in play and runs what follows its end. Win and Fail raise the ended
 * flag, report the result, raise a game event and open a menu; Win also advances the stored
 * progress. Reload takes the flags down again, which lets the next Fail through its guard. A
 * duplicate monitor skips its start and its updates.
 */
#include "flow/GameMonitor.h"

#include "flow/RSceneManager.h"
#include "flow/SDKwarapper.h"
#include "persistence/PrefsWrapper.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Fields.h"
#include "platform/services/Services.h"
#include "platform/core/Time.h"
#include "ui/InGameButtons.h"
#include "ui/UIcontroller.h"
#include "ui/UIeffects.h"
#include "ui/WinMenu.h"
#include "ui/FailMenu.h"
#include "util/GameEvents.h"

#include <string>

void GameMonitor::Fields(FieldVisitor& v) {
  v("_sceneManager", _sceneManager);
  v("_ui", _ui);
  v("_buttons", _buttons);
  v("_uiEffects", _uiEffects);
  v("DEBUG_MODE", DEBUG_MODE);
  v("_isGameEnded", _isGameEnded);
  v("_isGameWinned", _isGameWinned);
  v("_isOnPause", _isOnPause);
  v("_spentTime", _spentTime);
}

void GameMonitor::Awake() {
  // A second main scene's monitor: the first one keeps the game.
  if (!ClaimInstance()) _isDuplicate = true;
}

void GameMonitor::Start() {
  if (_isDuplicate) return;
  // A main scene never starts paused, even when the pause menu left the clock stopped.
  Time::SetTimeScale(1);
}

void GameMonitor::OnDestroy() {
  ReleaseInstance();
}

void GameMonitor::Update() {
  // Without this return one press of W would run Win on both monitors and move the stored level on
  // twice.
  if (_isDuplicate) return;
  _spentTime += Time::DeltaTime();
  if (Input::GetKeyDown(Key::Space)) {
    PrefsWrapper::SetLevel(1);
    Debug::Log("Level prefs reloaded, now current level is: " + std::to_string(PrefsWrapper::Level()));
  }
  if (Input::GetKeyDown(Key::W)) Win();
  if (Input::GetKeyDown(Key::F)) Fail();
}

void GameMonitor::Win() {
  Debug::Log("WinCalled");
  // The flags go up before the event and the menu, so listeners already see a finished level and a
  // Fail that comes later returns at once.
  _isGameEnded = true;
  _isGameWinned = true;
  // The event carries the level just won, before the store advances it.
  SDKwarapper::LevelComplitedVEXO(PrefsWrapper::Level());
  PrefsWrapper::SetMaxLevelReached(PrefsWrapper::Offset(PrefsWrapper::MaxLevelReached(), 1));
  PrefsWrapper::SetLevel(PrefsWrapper::Offset(PrefsWrapper::Level(), 1));
  _uiEffects->FireConfeti();
  GameEvent<game_events::LevelWon>::Raise();
  _ui->ShowMenu<::WinMenu>();
}

void GameMonitor::Fail() {
  // Covers a level already won as well as one already failed, so a late death cannot put the fail
  // menu over a win.
  if (_isGameEnded) return;
  SDKwarapper::LevelFailedVEXO(PrefsWrapper::Level());
  _isGameEnded = true;
  GameEvent<game_events::LevelFailed>::Raise();
  _ui->ShowMenu<::FailMenu>();
}

void GameMonitor::Pause() {
  Time::SetTimeScale(0);
  _isOnPause = true;
}

void GameMonitor::UnPause() {
  Time::SetTimeScale(1);
  _isOnPause = false;
}

// Pausing is undone here in the flag alone; the clock runs again through UnPause or a fresh
// monitor's Start.
void GameMonitor::Reload() {
  _spentTime = 0;
  _isGameEnded = false;
  _isGameWinned = false;
  _isOnPause = false;
  if (_uiEffects) _uiEffects->ClearConfeti();
  _ui->ReloadUI();
}

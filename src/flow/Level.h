// What the game knows of the level in play outside any scene: a reference to a level
// object that the leave-the-level buttons clear, and a completion flag. Both are the
// current engine's.
#pragma once

#include "platform/base/Context.h"
#include "platform/core/Object.h"

class GameObject;

class Level {
 public:
  static Ref<GameObject> CurrentLevel() { return S().currentLevel; }
  static void SetCurrentLevel(Ref<GameObject> level) { S().currentLevel = level; }
  static bool IsLevelCompleted() { return S().isLevelCompleted; }
  static void SetIsLevelCompleted(bool value) { S().isLevelCompleted = value; }

 private:
  struct State {
    Ref<GameObject> currentLevel;
    bool isLevelCompleted = false;
  };
  static State& S() { return ContextSlot<State>(); }
};

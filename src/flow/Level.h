// What the game knows of the level in play outside any scene: a reference to a level
// object that the leave-the-level buttons clear, and a completion flag.
#pragma once

#include "platform/core/Object.h"

class GameObject;

class Level {
 public:
  static Ref<GameObject> CurrentLevel() { return _currentLevel; }
  static void SetCurrentLevel(Ref<GameObject> level) { _currentLevel = level; }
  static bool IsLevelCompleted() { return _isLevelCompleted; }
  static void SetIsLevelCompleted(bool value) { _isLevelCompleted = value; }

 private:
  static inline Ref<GameObject> _currentLevel;
  static inline bool _isLevelCompleted = false;
};

// The only place that talks to the analytics service: how levels end, what killed the
// snake, and the start of each new level. Every value is the stored level number.
#pragma once

#include "platform/core/Routine.h"

#include <string_view>

class SDKwarapper {
 public:
  static void DesignEventVexo(std::string_view eventName, float eventValue);
  /// "LevelCompleted" with the level as its value.
  static void LevelComplitedVEXO(int level);
  /// "LevelFailed" with the level as its value.
  static void LevelFailedVEXO(int level);
  /// A routine: waits frame by frame until the service is initialised, then sends the
  /// level-started event with `level` (captured when the routine starts).
  static Routine TryToLogLevelStartEventVEXO(int level);
};

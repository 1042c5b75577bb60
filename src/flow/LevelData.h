// The level groups as the last level system left them (copied when it is destroyed).
// Nothing reads them back: a new level system starts again from weight 1.
#pragma once

#include "flow/LevelSystem.h"

#include <vector>

class LevelData {
 public:
  static inline std::vector<LevelSystem::GroupItem> groupsSaved;
};

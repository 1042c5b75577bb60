// The level groups as the current engine's last level system left them (copied when it
// is destroyed). Nothing reads them back: a new level system starts again from weight 1.
#pragma once

#include "flow/LevelSystem.h"
#include "platform/base/Context.h"

#include <vector>

class LevelData {
 public:
  static std::vector<LevelSystem::GroupItem>& groupsSaved() { return ContextSlot<Saved>().groups; }

 private:
  struct Saved {
    std::vector<LevelSystem::GroupItem> groups;
  };
};

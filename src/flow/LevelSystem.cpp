#include "flow/LevelSystem.h"

#include "flow/LevelData.h"
#include "persistence/PrefsWrapper.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/services/Services.h"

#include <cmath>
#include <string>

namespace {
// In 64 bits: the index may sit at either end of the int range.
int PositiveModulo(long long value, int count) {
  const long long m = value % count;
  return static_cast<int>(m < 0 ? m + count : m);
}
}  // namespace

void LevelSystem::Fields(FieldVisitor& v) { v("groups", groups); }

void LevelSystem::Awake() {
  // Catch authoring mistakes when the main scene loads rather than at some later level.
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const GroupItem& g = groups[i];
    const std::string where = Describe() + ", groups[" + std::to_string(i) + "]";
    if (g.levels.empty()) throw DataError(where + " has no levels; list at least one level scene");
    if (g.lowerRange > g.upperRange)
      throw DataError(where + " has lowerRange " + std::to_string(g.lowerRange) + " above upperRange " +
                      std::to_string(g.upperRange));
    for (std::size_t j = 0; j < g.levels.size(); ++j) {
      const std::string item = where + ".levels[" + std::to_string(j) + "]";
      if (g.levels[j].level.empty()) throw DataError(item + " names no scene");
      if (!(g.levels[j].probability >= 0) || !std::isfinite(g.levels[j].probability))
        throw DataError(item + " has probability " + std::to_string(g.levels[j].probability) +
                        "; weights must be finite and not negative");
    }
  }
}

// The first choice of the scene manager happens before this, with the authored weights.
void LevelSystem::Start() { SetLevelsProbability(); }

void LevelSystem::OnDestroy() { SaveLevelData(); }

std::string LevelSystem::GetRandomLevel() { return GetLevel(PrefsWrapper::Offset(PrefsWrapper::Level(), -1)); }

void LevelSystem::SaveLevelData() { LevelData::groupsSaved() = groups; }

int LevelSystem::GetGroupIndex(int currentLevel) const {
  for (std::size_t i = 0; i < groups.size(); ++i)
    if (groups[i].lowerRange <= currentLevel && currentLevel <= groups[i].upperRange) return static_cast<int>(i);
  return -1;
}

std::string LevelSystem::GetLevel(int currentLevel) {
  if (groups.empty()) throw DataError(Describe() + " has no level groups; add one to the main scene");
  int g = GetGroupIndex(currentLevel);
  if (g < 0) {
    // Not covered (debug buttons below 1, a gap, or past the last group): play the group
    // that ends closest below the index, or, below every group, the lowest group at its
    // own lowest index, rather than leaving the player without a level.
    int below = -1;
    int lowest = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
      if (groups[i].upperRange < currentLevel && (below < 0 || groups[i].upperRange > groups[below].upperRange))
        below = static_cast<int>(i);
      if (groups[i].lowerRange < groups[lowest].lowerRange) lowest = static_cast<int>(i);
    }
    if (below >= 0) {
      g = below;
    } else {
      g = lowest;
      currentLevel = groups[lowest].lowerRange;
    }
  }
  GroupItem& group = groups[static_cast<std::size_t>(g)];
  if (group.levels.empty())
    throw DataError(Describe() + ", groups[" + std::to_string(g) + "] has no levels to choose from");
  const int count = static_cast<int>(group.levels.size());

  if (group.randomSelection) {
    float total = 0;
    for (const LevelItem& item : group.levels) total += item.probability;
    const float r = Random::Range(0.0f, total);
    // Closed intervals: a value on a boundary goes to the earlier entry. Rounding can leave
    // r a hair above the running sum at the end; the last entry takes that.
    std::size_t chosen = group.levels.size() - 1;
    float s = 0;
    for (std::size_t i = 0; i < group.levels.size(); ++i) {
      const float p = group.levels[i].probability;
      if (s <= r && r <= s + p) {
        chosen = i;
        break;
      }
      s += p;
    }
    for (LevelItem& item : group.levels) item.probability += 0.0001f;
    group.levels[chosen].probability = 0;
    return group.levels[chosen].level;
  }
  // The first group counts its entries from index 1 (index 0 is the scene manager's own
  // "Level1"); later groups cycle from index 0. Past the end, both cycle.
  if (g == 0) return group.levels[static_cast<std::size_t>(PositiveModulo(static_cast<long long>(currentLevel) - 1, count))].level;
  return group.levels[static_cast<std::size_t>(PositiveModulo(currentLevel, count))].level;
}

void LevelSystem::SetLevelsProbability() {
  for (GroupItem& group : groups)
    for (LevelItem& item : group.levels) item.probability = 1;
}

void LevelSystem::PlayOnly(const std::string& scene) {
  GroupItem only;
  only.lowerRange = -1000000;
  only.upperRange = 1000000;
  only.randomSelection = true;
  only.levels = {LevelItem{scene, 1}};
  groups = {only};
}

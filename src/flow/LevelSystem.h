// Maps a level number to the level scene to play. Level indices (number - 1) are split into
// groups; a group plays its scenes in a fixed order or draws one by weight, steering the
// draw away from scenes shown recently. Weights live as long as the main scene.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

#include <string>
#include <vector>

class LevelSystem : public Component {
 public:
  struct LevelItem {
    std::string level;       ///< scene name
    float probability = 1;   ///< weight in a random draw
    void Fields(FieldVisitor& v) {
      v("level", level);
      v("probability", probability);
    }
  };
  struct GroupItem {
    bool isFoldout = false;        ///< editor display state only
    int lowerRange = 0;            ///< lowest level index covered (inclusive)
    int upperRange = 0;            ///< highest level index covered (inclusive)
    bool randomSelection = false;  ///< true: weighted draw; false: fixed order
    std::vector<LevelItem> levels;
    void Fields(FieldVisitor& v) {
      v("isFoldout", isFoldout);
      v("lowerRange", lowerRange);
      v("upperRange", upperRange);
      v("randomSelection", randomSelection);
      v("levels", levels);
    }
  };

  std::vector<GroupItem> groups;

  /// One group over every level index that plays `scene` alone: how the level check and
  /// tests pin the level scene whatever the stored level would draw.
  void PlayOnly(const std::string& scene);

  /// The scene for the stored level: GetLevel(PrefsWrapper::Level() - 1). May change the
  /// weights of the chosen group.
  std::string GetRandomLevel();
  /// Stores a copy of the groups, weights as they stand, in LevelData::groupsSaved().
  void SaveLevelData();

  /// The scene for a level index. An index no group covers uses the nearest group: the
  /// first one below its range, the last one above (a negative index from the debug
  /// buttons plays the first group's first scene). A fixed first group cycles past its end.
  std::string GetLevel(int currentLevel);
  /// Index in `groups` of the first group covering the level index, or -1.
  int GetGroupIndex(int currentLevel) const;
  /// Every weight of every group back to 1.
  void SetLevelsProbability();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void Fields(FieldVisitor& v) override;
};

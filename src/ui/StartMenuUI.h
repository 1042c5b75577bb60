// The start menu's level label and diamond total, refreshed from the store when the menu
// starts.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

class Text;

class StartMenuUI : public Component {
 public:
  /// The label shows the stored level.
  void UpdateLevelText();
  /// The diamond label (when there is one) shows the stored balance.
  void UpdateDiamondText();
  void Start() override;
  void Fields(FieldVisitor& v) override;

 private:
  Ref<Text> _levelText;
  Ref<Text> _diamondText;  // optional: the diamond total
};

// The start menu's level label, refreshed from the store when the menu starts.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

class Text;

class StartMenuUI : public Component {
 public:
  /// The label shows the stored level.
  void UpdateLevelText();
  void Start() override;
  void Fields(FieldVisitor& v) override;

 private:
  Ref<Text> _levelText;
};

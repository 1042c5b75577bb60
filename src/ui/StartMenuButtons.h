// The start menu's buttons: play (loads the main scene), and the level debug buttons that
// reset, raise and lower the stored level and show what the store then holds.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

class Text;

class StartMenuButtons : public Component {
 public:
  /// Loads "Main" in place of every scene.
  void LoadLevel();
  /// Stored level = 1, then the label shows it.
  void ResetProgress();
  /// Stored level + 1, then the label shows it.
  void IncreaseLevel();
  /// Stored level - 1 (no lower bound), then the label shows it.
  void DecreaseLevel();

  void Start() override;
  void Fields(FieldVisitor& v) override;

 private:
  void ShowStoredLevel();
  Ref<Text> _levelText;  // optional for the first refresh, required by the buttons
};

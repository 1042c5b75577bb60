// The in-game debug and navigation buttons: restart, next and previous level, and the way
// back to the start menu.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

class UIcontroller;

class InGameButtons : public Component {
 public:
  /// Plays the stored level again from scratch. While the main scene is loaded this loads
  /// "Main" in place of every scene (which then loads the level for the stored number);
  /// otherwise it loads the active scene again by name.
  static void Restart();
  /// Loads "StartMenuScene" in place of every scene. Leaves the time scale as it is.
  static void LoadMainMenuScene();
  /// Stored level + 1, forgets the current level, Restart.
  void NextLevel();
  /// Stored level - 1 (no lower bound), forgets the current level, Restart.
  void PreviousLevel();
  /// Button forms of the static operations.
  void RestartButton() { Restart(); }
  void MainMenuButton() { LoadMainMenuScene(); }

  void Start() override;
  void Fields(FieldVisitor& v) override;

 private:
  Ref<UIcontroller> _ui;  // taken from the own object; kept for the level maker's view
};

// What the game does when the phone takes it away: sent to the background (or, on a
// desktop, the window losing focus) in the middle of a level, it pauses exactly as the
// pause button does, and stays paused when it comes back until the player resumes.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

class AppLifecycle : public Component {
 public:
  /// Reads the frame's life-cycle input; pauses the level in play on `appPaused`.
  void Update() override;
  void Fields(FieldVisitor& v) override;

  /// True when a level is being played: a level scene is up, the game has not ended and
  /// the pause panel is not already open.
  static bool LevelInPlay();
};

// What the player sees and hears when the chain acts, where the rules themselves stay
// silent: a floating "+N" and a pop where food is eaten, a merge sound that climbs along a
// cascade and praise for a long one, a shake of the view at death, the sounds of the key,
// the gate, a win and a loss. Gameplay calls one of these at the moment it happens; each
// does nothing that could change play. Gameplay raises events; these hear them.
#pragma once

#include "platform/base/Math.h"

#include <string>
#include <vector>

class SnakePartEntity;

class GameFeedback {
 public:
  /// Food of `digit` was eaten at `where` (world position).
  static void FoodEaten(int digit, Vector3 where);
  /// Two parts merged. Merges less than `kCascadeGap` seconds (scaled) apart form one
  /// cascade: each sounds higher than the one before, and the third calls a perfect popup.
  static void Merged();
  static void SnakeDied();
  /// A robber lost `lost` hit points: a red "-N" rises from its head.
  static void RobberHit(float lost, Vector3 where);
  /// A floating text at `where` that rises `rise` world units and fades over 0.7 s.
  static void Float(const std::string& text, Vector3 where, Color colour, float rise = 1.4f);
  static void KeyTaken();
  /// A diamond: its ting, and a "+1" flying from it to the HUD's counter.
  static void DiamondTaken(Vector3 where);
  /// The road took the tail: a sparkle where each hidden part stood, and a shimmer.
  static void TailTaken(const std::vector<Vector3>& parts);
  /// The head reached the finish: a burst at it and the finish's sound.
  static void FinishReached(Vector3 where);
  /// A level came into play: its chime and a punch of the HUD's level pill.
  static void LevelStarted();
  /// Plays `effect` (a template with a particle system) at `where` for 2 s.
  static void Burst(const char* effect, Vector3 where);
  static void GateOpened();
  static void LevelWon();
  static void LevelFailed();
  /// Makes the functions above listeners of gameplay's events (util/GameEvents.h).
  static void HearGameplay();

  static constexpr float kCascadeGap = 0.45f;  ///< seconds of scaled time
  static constexpr int kPerfectCascade = 3;    ///< merges in one cascade that earn praise
  /// The merges of the cascade now running (0 when none has run yet).
  static int CascadeLength();
};

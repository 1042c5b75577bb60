// Scripted input for long runs: plays level after level through the real start menu and
// main scene, only by tapping the buttons a player sees and pressing the debug keys W and
// F. Rounds go: win, fail and restart, win, restart from the HUD, win, and every tenth a
// trip through the pause menu to the start menu and back in. A round ends when the next
// level is in play, which is where a soak takes its census: whatever a level leaves
// behind shows up there, level after level.
#pragma once

#include "platform/core/Input.h"
#include "platform/base/Math.h"
#include "platform/core/Object.h"

#include <optional>
#include <string>

class GameObject;

class SoakScript {
 public:
  /// The input of `frame` (frames in increasing order).
  FrameInput Next(long long frame);

  /// Rounds finished so far: levels won, failed and restarted, or left for the menu.
  long long Rounds() const { return _rounds; }
  /// True in the frame after a round has finished: a new level is in play.
  bool RoundJustStarted() const { return _roundStarted; }
  /// The name of the level scene in play (empty before the first).
  const std::string& LevelScene() const { return _levelScene; }
  /// Set when a step has waited too long (a button that never shows): what it waited for.
  const std::string& Stuck() const { return _stuck; }

  /// Frames a step may wait for what it expects before the run counts as stuck.
  static constexpr long long kPatienceFrames = 1200;

 private:
  enum class Step { WaitLevel, Settle, Act, WaitButton, Release };
  enum class Round { Win, Fail, HudRestart, Menu };

  /// The centre of the visible, interactable button whose action is `action`
  /// ("Type.Method"), in screen pixels.
  static std::optional<Vector2> Button(const char* action);
  /// The level scene in play, or nullptr (start menu, loading, main scene only).
  static GameObject* LevelMarker(std::string* sceneName);
  Round KindOf(long long round) const;
  void Begin(Step step, long long frame);

  Step _step = Step::WaitLevel;
  long long _since = 0;          // frame the step began
  long long _rounds = 0;
  bool _roundStarted = false;
  const char* _waitingFor = nullptr;
  Vector2 _tapAt{0, 0};
  std::optional<Vector2> _seen;  // where the awaited button stood in the frame before
  Ref<GameObject> _level;  // an object of the level in play; gone once it is unloaded
  std::string _levelScene;
  std::string _stuck;
};

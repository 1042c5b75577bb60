// The heads-up display of a level: level and next-level numbers, diamond balance, progress
// bar, the steering joystick, the tutorial hand shown at the finish and the short
// "perfect" popups. Gameplay reaches it as UIcontroller::Instance().InGameUI().
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

#include <vector>

class GameObject;
class Text;
class RectTransform;
class Slider;
class Joystick;

class InGameUI : public Component {
 public:
  /// The steering joystick (axes -1..1).
  ::Joystick& Joystick() const;
  ::Slider& Progressbar() const;
  void SetProgressbar(::Slider& slider);
  /// The popup templates and the place they appear (what the scene file sets).
  void SetPerfects(std::vector<Prefab> templates, RectTransform& where);

  /// Shows or hides the joystick's object.
  void SetActiveJoystick(bool active);
  /// Shows or hides the tutorial hand (it pulses while shown).
  void TutorHandTapSetActive(bool active);
  /// The diamond label shows the stored balance.
  void UpdateDiamondsPrefsWrapper();
  /// Resets the HUD for a new level: level texts, progress 0, joystick shown, hand hidden.
  /// The diamond label keeps what it shows.
  void Reload();
  /// Button: opens the pause panel (closing any open menu first).
  void Pause();
  /// Button: resets the level state and plays the level scene in play again.
  void Restart();
  /// Shows one perfect popup for 1.35 s; does nothing while one is alive or when no
  /// templates are set.
  void CallPerfect();
  /// Animates the progress bar to `value` over 1 s.
  void SetProgressBarValue(float value);
  /// Counts the diamond label from what it shows to the stored balance over 0.5 s.
  /// `eValue` is not used. Throws DataError when the label does not show a number.
  void UpdateDiamondsTween(int eValue);

  /// A "+1" that flies from the world point `where` to the diamond counter in 0.6 s (a
  /// copy of the hidden `_diamondFly`; nothing without one).
  void FlyDiamond(Vector3 where);
  /// A short punch of the level pill: a new level is here.
  void PunchLevelPill();
  /// Seconds a "+1" takes to reach the counter.
  static constexpr float kFlySeconds = 0.6f;

  /// Diamonds picked up since this level (or its last restart) began; never below 0, so a
  /// debug reset of the balance reads as none earned.
  int DiamondsThisLevel() const;

  /// The perfect popup alive now, or an empty handle.
  Ref<GameObject> CurrentPerfect() const { return _currentPerfect; }
  /// Seconds a perfect popup lives and animates.
  float PerfectsDuration() const { return _perfectsDuration; }

  void Start() override;
  void Fields(FieldVisitor& v) override;

 private:
  void UpdaTeLevelText();

  Ref<Text> _levelText;
  Ref<Text> _nextlevelText;
  Ref<Text> _diamonds;
  Ref<GameObject> _tutorHandTap;
  Ref<RectTransform> _perfectRect;
  std::vector<Prefab> _perfects;
  Ref<::Slider> _progressbar;
  Ref<::Joystick> _joystick;
  Ref<Text> _saveWarning;  // optional: says when progress is not being saved
  Ref<RectTransform> _diamondFly;  // optional: the hidden "+1" that FlyDiamond copies
  Ref<RectTransform> _diamondFlyTo;  // optional: where it ends (the counter's icon), else the counter's number
  float _perfectsDuration = 1.35f;  // not a scene field: fixed by design
  Ref<GameObject> _currentPerfect;
  int _diamondsAtLevelStart = 0;  // the balance when the level began
};

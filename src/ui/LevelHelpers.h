// The HUD's guides for a first-time player, where the rules leave the screen silent: a hand
// that swings with "drag to steer" on the first level until the first touch, an arrow at
// the screen's edge towards the key (then the gate) while it is out of view, and the
// progress bar following the head towards the finish, the warning at the first bigger
// wallet that comes near, and the words beside the finish's tap hand. Each reads the level in play and
// changes nothing of it.
#pragma once

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Fields.h"

#include <optional>
#include <string>

class GameObject;
class RectTransform;
class Camera;
class Canvas;
class Text;

/// Shows `_hint` on level `onLevel` while the snake stands waiting for its first touch;
/// `_hand` swings left and right under it.
class SteerHint : public Component {
 public:
  int onLevel = 1;
  float swing = 140;   ///< canvas units either way
  float period = 1.6f; ///< seconds of real time per swing

  void Update() override;
  void Fields(FieldVisitor& v) override;
  bool Shown() const;

 private:
  Ref<GameObject> _hint;
  Ref<RectTransform> _hand;
  float _handX = 0;
  bool _handXTaken = false;
};

/// Keeps `_arrow` at the edge of the screen, turned towards the level's key while it is
/// shown and out of view, then towards the gate until the snake is through it.
class OffscreenPointer : public Component {
 public:
  float margin = 80;    ///< canvas units from the screen's sides and bottom
  float topInset = 400; ///< canvas units kept free under the top bar

  void Update() override;
  void Fields(FieldVisitor& v) override;

  /// Where a world point lands on a screen of `w` x `h` pixels through `camera`: pixels,
  /// origin top left; `inFront` false when it lies behind the camera.
  static Vector2 ToScreen(const Camera& camera, Vector3 world, float w, float h, bool& inFront);

 private:
  Ref<RectTransform> _arrow;
};

/// Keeps the finish's tap hand (`_hand`, centre-anchored on a screen canvas) beside the
/// head on screen, `offset` canvas units from the head's centre (x right, y up), inside
/// the canvas by `margin`: the head's digit, which every shot spends, stays in sight
/// whatever the screen's shape. While `_words` (the line that says to tap) shows, the
/// hand stands clear above it by `gap`, even at the top of its pulse (`pulse` times its size),
/// and the words keep off the head's digit: over it, where their own place would hide it.
class TapHint : public Component {
 public:
  Vector2 offset{290, -110};
  float margin = 40;
  float gap = 16;      ///< canvas units between the hand and the words below it
  float pulse = 1.35f; ///< the hand's largest size over its rest size

  void LateUpdate() override;
  void Fields(FieldVisitor& v) override;

 private:
  Ref<RectTransform> _hand;
  Ref<RectTransform> _words;  // optional
  float _wordsRestY = 0;      // the words' own place, as the scene has it
  bool _wordsRestTaken = false;
};

/// Where a world point is on a screen canvas: canvas units from its centre (x right, y
/// up), `offset` added, kept inside the canvas by `margin` for an element of `size`.
/// Nothing when there is no main camera or the point lies behind it.
std::optional<Vector2> CanvasPointAt(const Canvas& canvas, Vector3 world, Vector2 offset, Vector2 size, float margin);
/// The same point, not kept inside the canvas: for callers that lay out several elements
/// together and keep the whole inside.
std::optional<Vector2> CanvasPointOf(const Canvas& canvas, Vector3 world, Vector2 offset);

/// The first time a wallet worth more than the head comes within `nearDistance` of it on
/// the levels up to `lastLevel`, `_label` (a screen text) stands over that wallet for
/// `showSeconds` of real time: the rule is taught at the moment it matters, once per
/// install (PrefsWrapper::BiggerWarningShown).
class DangerWarning : public Component {
 public:
  float nearDistance = 4.5f;  ///< world units between the head and the wallet
  float showSeconds = 2.6f;
  int lastLevel = 2;
  Vector2 offset{0, 170};  ///< canvas units from the wallet, y up
  float margin = 30;

  /// The wallet warned about now, or an empty handle.
  Ref<GameObject> Warned() const { return _wallet; }

  void Update() override;
  void Fields(FieldVisitor& v) override;

 private:
  Ref<RectTransform> _label;
  Ref<GameObject> _wallet;
  float _left = 0;
};

/// While the finish's tap hand (`_hand`) shows, `_text` says what to do in words ("TAP TO
/// SHOOT!") and, when a finger stays down for `holdSeconds` (kept from the road, say),
/// tells it to lift and tap: only a press fires. Hidden with the hand.
class TapCoach : public Component {
 public:
  float holdSeconds = 0.5f;  ///< real time a press may last before it counts as held
  std::string tapLine = "TAP TO SHOOT!";
  std::string heldLine = "Lift your finger and TAP!";

  void Update() override;
  void Fields(FieldVisitor& v) override;

 private:
  Ref<GameObject> _hand;
  Ref<Text> _text;
  float _held = 0;
};

/// Moves the HUD's progress bar with the head, from where the snake started to the end of
/// the road (to the gate while no road is known), in steps of `step` at most every
/// `interval` seconds; every move is the bar's own one-second animation.
class LevelProgress : public Component {
 public:
  float step = 0.02f;
  float interval = 0.25f;  ///< seconds of scaled time

  void Update() override;
  void Fields(FieldVisitor& v) override;
  /// The last value sent to the bar.
  float Sent() const { return _sent; }

 private:
  Ref<GameObject> _snake;  // the root the measure belongs to; a new level brings a new one
  float _startZ = 0;
  float _sent = 0;
  float _wait = 0;
};

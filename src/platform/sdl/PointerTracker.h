// The one primary pointer of the game, made from the window's mouse and touch events: the
// first of mouse button 0 or a finger that goes down owns the pointer until it goes up;
// everything else is ignored while it is held. Free of SDL so that tests can drive it.
#pragma once

#include "platform/core/Input.h"
#include "platform/base/Math.h"

/// Window coordinates (screen coordinates, origin top left) to drawable pixels, the
/// canvas's pixels on a high-DPI display. Clamped to the drawable area.
Vector2 WindowToDrawable(Vector2 window, int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);
/// A touch position normalised to 0..1 of the window to drawable pixels, clamped.
Vector2 TouchToDrawable(Vector2 normalised, int drawableWidth, int drawableHeight);

class PointerTracker {
 public:
  /// Starts a new frame: the went-down and went-up flags clear, the held state stays.
  void BeginFrame();

  /// Mouse button 0 (other buttons are not the primary pointer); positions in drawable
  /// pixels. Events that SDL synthesises from touches must not be passed in.
  void MouseDown(Vector2 position);
  void MouseMove(Vector2 position);
  void MouseUp(Vector2 position);

  /// A finger by its device-unique id.
  void FingerDown(long long finger, Vector2 position);
  void FingerMove(long long finger, Vector2 position);
  void FingerUp(long long finger, Vector2 position);

  /// The system took the touch away (the window lost focus, the app went to the
  /// background): a held pointer is released where it is, as a cancel that clicks nothing.
  void Cancel();

  /// Writes the pointer fields of the frame's input.
  void Fill(FrameInput& input) const;

  bool Held() const { return _owner != Owner::None; }
  Vector2 Position() const { return _position; }

 private:
  enum class Owner { None, Mouse, Finger };
  void Press(Owner owner, Vector2 position);
  void Release(Vector2 position);
  Owner _owner = Owner::None;
  long long _finger = 0;
  Vector2 _position{0, 0};
  bool _wentDown = false;
  bool _wentUp = false;
  bool _cancelled = false;
};

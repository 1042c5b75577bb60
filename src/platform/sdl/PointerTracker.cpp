// The primary pointer. A press and a release inside one frame must both reach the game
// (a quick tap at a low frame rate), so the flags accumulate over the frame's events.
#include "platform/sdl/PointerTracker.h"

#include <algorithm>

Vector2 WindowToDrawable(Vector2 window, int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
  float sx = windowWidth > 0 ? static_cast<float>(drawableWidth) / static_cast<float>(windowWidth) : 1.0f;
  float sy = windowHeight > 0 ? static_cast<float>(drawableHeight) / static_cast<float>(windowHeight) : 1.0f;
  return {std::clamp(window.x * sx, 0.0f, static_cast<float>(std::max(drawableWidth, 0))),
          std::clamp(window.y * sy, 0.0f, static_cast<float>(std::max(drawableHeight, 0)))};
}

Vector2 TouchToDrawable(Vector2 normalised, int drawableWidth, int drawableHeight) {
  return {std::clamp(normalised.x, 0.0f, 1.0f) * static_cast<float>(drawableWidth),
          std::clamp(normalised.y, 0.0f, 1.0f) * static_cast<float>(drawableHeight)};
}

void PointerTracker::BeginFrame() {
  _wentDown = false;
  _wentUp = false;
  _cancelled = false;
}

void PointerTracker::Press(Owner owner, Vector2 position) {
  // A new press after a cancel in the same frame is the player's own again.
  _cancelled = false;
  _owner = owner;
  _position = position;
  _wentDown = true;
}

void PointerTracker::Release(Vector2 position) {
  _owner = Owner::None;
  _position = position;
  _wentUp = true;
}

void PointerTracker::MouseDown(Vector2 position) {
  if (_owner == Owner::None) Press(Owner::Mouse, position);
}

void PointerTracker::MouseMove(Vector2 position) {
  // A hovering mouse still moves the pointer (nothing owns it), a finger's drag does not
  // get overridden by the mouse.
  if (_owner != Owner::Finger) _position = position;
}

void PointerTracker::MouseUp(Vector2 position) {
  if (_owner == Owner::Mouse) Release(position);
}

void PointerTracker::FingerDown(long long finger, Vector2 position) {
  if (_owner != Owner::None) return;
  _finger = finger;
  Press(Owner::Finger, position);
}

void PointerTracker::FingerMove(long long finger, Vector2 position) {
  if (_owner == Owner::Finger && _finger == finger) _position = position;
}

void PointerTracker::FingerUp(long long finger, Vector2 position) {
  if (_owner == Owner::Finger && _finger == finger) Release(position);
}

void PointerTracker::Cancel() {
  if (_owner == Owner::None) return;
  Release(_position);
  _cancelled = true;
}

void PointerTracker::Fill(FrameInput& input) const {
  input.pointerWentDown = _wentDown;
  input.pointerHeld = _owner != Owner::None;
  input.pointerWentUp = _wentUp;
  input.pointerCancelled = _wentUp && _cancelled;
  input.pointerPosition = _position;
}

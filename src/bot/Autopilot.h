// The built-in autopilot (--bot): plays the game through the pointer alone, the way a
// player would. It taps the buttons that move the game on, holds the joystick and steers
// towards the nearest wallet it may eat, away from bigger ones, to the key once it shows
// and on to the road once it is taken, keeps to the road's centre line, and taps to shoot
// when there is no joystick. It reads the scene only through engine types (positions, layers,
// labels, buttons), never game state, and never presses keys.
#pragma once

#include "platform/core/Input.h"
#include "platform/base/Math.h"
#include "platform/core/Object.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

class GameObject;
class BoxCollider;
class Button;
class MeshFilter;
class Rigidbody;

class Autopilot {
 public:
  explicit Autopilot(std::uint64_t seed = 1);

  /// The input for `frame`, built on the device's input (the bot's pointer replaces it).
  FrameInput Next(long long frame, const FrameInput& device);

  /// Frames between taps when there is nothing to steer (menus, the shoot-out).
  static constexpr int kTapInterval = 12;
  /// Frames between taps in the shoot-out: a press and a release, as fast as a tap goes.
  static constexpr int kShotTapInterval = 2;
  /// World units by which another wallet must be nearer before the bot changes its aim.
  static constexpr float kStickWithTarget = 1.5f;
  /// World units of run ahead that the bot keeps clear of bigger wallets.
  static constexpr float kLookAhead = 5.0f;

 private:
  struct Aim {
    Vector3 head;
    Vector3 direction;  ///< flat (x, z), length 0..1
    Ref<GameObject> body;  ///< the snake's root
  };
  std::optional<Vector2> ButtonToTap() const;
  std::optional<Aim> Steering();
  GameObject* SnakeBody() const;
  /// The heading nearest to `want` (flat, unit) that keeps clear of the bigger wallets.
  Vector3 AvoidDangers(Vector3 want, const BoxCollider* mouth);
  float Noise();  ///< -1..1, the bot's own generator (the game's stays untouched)

  std::uint64_t _state;
  bool _held = false;
  Vector2 _pointer{0, 0};
  long long _lastTap = -1000;
  long long _releaseAt = -1;
  Vector3 _wander{0, 0, 1};
  Ref<GameObject> _body;  ///< the snake steered last
  Ref<GameObject> _target;  ///< the wallet or pickup steered for last
  struct Danger {
    Vector3 offset;  ///< flat, from the head
    float radius;    ///< world units
  };
  std::vector<Danger> _dangers;  ///< this frame's bigger wallets near the head
  Vector3 _heading{0, 0, 1};     ///< the heading chosen last
  Vector3 _headAt{0, 0, 0}, _lastHeadAt{0, 0, 0};  ///< the head now and a second ago
  Vector3 _blocked{0, 0, 0};     ///< a heading that made no way, avoided until _blockedUntil
  long long _steps = 0, _blockedUntil = 0;
  bool _sawKey = false;   ///< this level's key has shown; once gone, the gate is open

  // The look at the scene runs every frame: kept lists instead of new ones, and whether a
  // button moves the game forward worked out once per button.
  struct ForwardMemo {
    Ref<Button> button;
    bool forward;
  };
  mutable std::unordered_map<const Button*, ForwardMemo> _forward;
  mutable std::vector<Button*> _buttons;
  mutable std::vector<Rigidbody*> _bodies;
  std::vector<MeshFilter*> _meshes;
  std::vector<BoxCollider*> _colliders;
  bool IsForwardButton(const Button& button) const;
};

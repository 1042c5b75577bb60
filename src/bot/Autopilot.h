// The built-in autopilot (--bot): plays the game through the pointer alone, the way a
// player would. It taps the buttons that move the game on, holds the joystick and steers
// towards the nearest wallet it may eat, away from bigger ones, to the key once it shows
// and on to the road once it is taken, keeps to the road's centre line, and taps to shoot
// when there is no joystick. It reads the scene through engine types (positions, layers,
// buttons) and the wallets' digits through the reader the game gives it, and never presses keys.
#pragma once

#include "platform/core/Input.h"
#include "platform/base/Math.h"
#include "platform/core/Object.h"
#include "util/PathGrid.h"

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
  /// Frames between taps in the shoot-out (at least kShotTapInterval): a slower hand, to
  /// measure how steadily a player must tap to win.
  void SetShotTapInterval(int frames);
  int ShotTapInterval() const { return _shotTapInterval; }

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
  /// World units beyond touching that food must lie from a bigger wallet to be worth a bite.
  static constexpr float kBaitMargin = 0.3f;
  /// Steps without a unit's way toward the food steered for, after which it is given up.
  static constexpr long long kGiveUpSteps = 240;
  /// World units beyond touching that a heading's run must keep from a bigger wallet.
  static constexpr float kTouchMargin = 0.15f;
  /// The same on a way found, whose search has kept its own margin.
  static constexpr float kWayTouchMargin = 0.05f;
  /// Frames between searches for the way round the bigger wallets.
  static constexpr int kReplanFrames = 12;
  /// World units a cell of that search.
  static constexpr float kWayCell = 0.25f;
  /// World units along the way to the point the heading aims at.
  static constexpr float kWayAhead = 1.5f;
  /// World units beyond touching in which the way is dearer, so that it keeps to the middle of a gap.
  static constexpr float kWaySoftBand = 0.8f;
  /// Frames in a row without headway along an axis the heading asks for that make an edge.
  static constexpr int kRimSteps = 3;
  /// World units from a walled-off goal within which the bot waits for a way to it.
  static constexpr float kWaitNear = 8.0f;
  /// World units the head's centre stays inside a floor plate's edge.
  static constexpr float kEdgeMargin = 0.7f;
  /// Half the flat diagonal of a collider as scaled in the world (0.7 without one).
  static float RadiusOf(const BoxCollider* box);

  /// The digit of the first wallet at or under `object` (depth first, shown objects
  /// only), or none when there is no wallet there.
  using WalletDigitReader = std::optional<long long> (*)(const GameObject& object);
  /// The game tells the bot its wallets' digits from the wallets themselves (RegisterGame
  /// sets this): the bot's layer knows no game types. Objects the reader finds no wallet
  /// in (scenes made of engine objects only) are read by their labels.
  static void SetWalletDigitReader(WalletDigitReader reader);

 private:
  struct Aim {
    Vector3 head;
    Vector3 direction;  ///< flat (x, z), length 0..1
    Ref<GameObject> body;  ///< the snake's root
  };
  std::optional<Vector2> ButtonToTap() const;
  std::optional<Aim> Steering();
  GameObject* SnakeBody() const;
  /// Searches the way from the head round this frame's bigger wallets (every few frames);
  /// false without bigger wallets, when straight lines serve.
  bool PlanWays(Vector3 headPos, const BoxCollider* mouth, std::optional<Vector3> target);
  /// The heading nearest to `want` (flat, unit) whose next stretch stays on cells the last
  /// way search reached from the head; `want` itself when none does.
  Vector3 KeepToReachedGround(Vector3 headPos, Vector3 want) const;
  /// The heading nearest to `want` (flat, unit) that keeps clear of the bigger wallets.
  Vector3 AvoidDangers(Vector3 want, const BoxCollider* mouth);
  float Noise();  ///< -1..1, the bot's own generator (the game's stays untouched)

  std::uint64_t _state;
  int _shotTapInterval = kShotTapInterval;
  bool _held = false;
  Vector2 _pointer{0, 0};
  long long _lastTap = -1000;
  long long _releaseAt = -1;
  Vector3 _wander{0, 0, 1};
  Ref<GameObject> _body;  ///< the snake steered last
  Ref<GameObject> _target;  ///< the wallet or pickup steered for last
  struct Danger {
    Vector3 offset;        ///< flat, from the head
    float radius;          ///< world units, round its corners
    Vector3 halfX, halfZ;  ///< flat half sides of its box, as it lies turned in the world
    /// How far the box reaches out from its centre toward `n` (flat, unit).
    float Reach(Vector3 n) const;
  };
  std::vector<Danger> _dangers;  ///< this frame's bigger wallets near the head
  std::vector<Danger> _everyDanger;  ///< this frame's bigger wallets on the whole stage
  struct Edible {
    GameObject* food;
    Vector3 offset;  ///< flat, from the head
    float reach;     ///< straight, flat distance from the head
  };
  std::vector<Edible> _edible;  ///< this frame's food it may eat
  std::vector<Edible> _pickups;  ///< this frame's other things to pick up (a diamond)
  PathGrid _grid;                ///< the last search for ways round the bigger wallets
  bool _planned = false;         ///< _grid holds a search of this level
  int _framesSincePlan = 0;
  bool _onWay = false;           ///< this frame's heading follows a way found
  int _groundLayer = -1;
  Vector3 _heading{0, 0, 1};     ///< the heading chosen last
  Vector3 _headAt{0, 0, 0}, _lastHeadAt{0, 0, 0};  ///< the head now and a second ago
  Vector3 _prevHeadAt{0, 0, 0};   ///< the head a frame ago
  std::optional<float> _rim[2][2];  ///< [x, z][low, high]: where the head has met the stage's edge
  int _rimSteps[2][2] = {{0, 0}, {0, 0}};  ///< frames in a row the head pressed there without headway
  Vector3 _blocked{0, 0, 0};     ///< a heading that made no way, avoided until _blockedUntil
  long long _steps = 0, _blockedUntil = 0;
  float _bestToTarget = 0;      ///< the nearest the head has come to _target
  long long _targetSince = 0;   ///< the step at which it last came nearer by a unit
  std::vector<Ref<GameObject>> _unreachable;  ///< food given up on this level, the latest kMaxUnreachable
  static constexpr std::size_t kMaxUnreachable = 32;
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

// A simple autopilot: good enough to play levels through unattended (smoke runs, the
// benchmarks' steady scenes), not to play well. Everything it knows comes from engine
// types (buttons and their actions, the joystick's rectangle, objects on the food and
// snake layers) and from the wallets' digits, which the game reads out for it.
#include "bot/Autopilot.h"

#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/motion/Physics.h"
#include "platform/motion/Spline.h"
#include "platform/core/Registry.h"
#include "platform/render/Render.h"
#include "platform/core/Scene.h"
#include "platform/ui/UI.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace {

// Buttons that move the game forward; everything else (debug level buttons, pause,
// back to the menu) is left alone.
constexpr const char* kForwardActions[] = {"StartMenuButtons.LoadLevel", "WinMenu.NextLevel", "FailMenu.Restart",
                                           "PauseMenu.Resume"};

bool IsForward(const Button& button) {
  for (const ActionRef& action : button.onClick) {
    Component* target = action.target.Get();
    if (!target) continue;
    const ComponentType* type = ComponentRegistry::Find(typeid(*target));
    if (!type) continue;
    for (std::string_view wanted : kForwardActions) {
      const std::size_t dot = wanted.find('.');
      if (wanted.substr(0, dot) == type->name && wanted.substr(dot + 1) == action.method) return true;
    }
  }
  return false;
}

/// Does `object` or an object under it (depth first, as GetComponentsInChildren lists them)
/// carry a Text that reads as a whole number? Walked without building the list.
bool FindDigit(const GameObject& object, long long& value) {
  if (!object.ActiveInHierarchy()) return false;
  for (const auto& c : object.Components()) {
    if (!typed_registry::Is<Text>(*c, c->TypeSlot())) continue;
    const std::string& s = typed_registry::Cast<Text>(c.get())->text;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc() && p == s.data() + s.size()) return true;
  }
  for (const Transform* child : object.transform.Children())
    if (FindDigit(child->gameObject, value)) return true;
  return false;
}

Autopilot::WalletDigitReader g_walletDigits = nullptr;

/// The wallet's digit as the game keeps it; the number on its label where the game knows
/// no wallet there.
std::optional<long long> DigitOf(const GameObject& object) {
  if (g_walletDigits)
    if (std::optional<long long> digit = g_walletDigits(object)) return digit;
  long long value = 0;
  if (FindDigit(object, value)) return value;
  return std::nullopt;
}

Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }

}  // namespace

float Autopilot::RadiusOf(const BoxCollider* box) {
  // The collider as the game scales it (bigger digits have bigger models, and both the
  // head and the wallet grow with theirs), as a circle round its corners: wallets lie
  // turned every way and the head turns with its heading, so a box's corner reaches out
  // to its half diagonal, not to half its longer side.
  if (!box) return 0.7f;
  const Vector3 size = box->size * box->transform.LossyScale();
  return 0.5f * std::hypot(size.x, size.z);
}

void Autopilot::SetWalletDigitReader(WalletDigitReader reader) { g_walletDigits = reader; }

float Autopilot::Danger::Reach(Vector3 n) const { return std::abs(glm::dot(halfX, n)) + std::abs(glm::dot(halfZ, n)); }

Autopilot::Autopilot(std::uint64_t seed) : _state(seed * 2654435761u + 0x9E3779B97F4A7C15ull) {
  _unreachable.reserve(kMaxUnreachable);
}

void Autopilot::SetShotTapInterval(int frames) { _shotTapInterval = std::max(frames, kShotTapInterval); }

float Autopilot::Noise() {
  _state = _state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<float>((_state >> 40) & 0xFFFFFF) / static_cast<float>(0xFFFFFF) * 2.0f - 1.0f;
}

bool Autopilot::IsForwardButton(const Button& button) const {
  // A button's actions are set when it is made; a gone button's entry is worked out anew
  // for whatever takes its address next.
  auto [it, added] = _forward.try_emplace(&button, ForwardMemo{Ref<Button>(), false});
  if (added || it->second.button.Get() != &button) it->second = {Ref<Button>(const_cast<Button*>(&button)), IsForward(button)};
  if (_forward.size() > 4096) _forward.clear();  // a long soak meets many buttons
  return it->second.forward;
}

std::optional<Vector2> Autopilot::ButtonToTap() const {
  FindObjectsOfType(_buttons);
  for (Button* button : _buttons) {
    if (!button->interactable || !IsForwardButton(*button)) continue;
    RectTransform* rect = button->GetComponent<RectTransform>();
    if (!rect) continue;
    const Rect r = UiLayout::ScreenRect(*rect);
    if (r.width <= 0 || r.height <= 0) continue;
    // Closed panels slide off the screen rather than switch off; only what is seen counts.
    const Vector2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    if (centre.x < 0 || centre.y < 0 || centre.x > Screen::Width() || centre.y > Screen::Height()) continue;
    return centre;
  }
  return std::nullopt;
}

std::optional<Autopilot::Aim> Autopilot::Steering() {
  if (!Engine::HasCurrent()) return std::nullopt;
  GameObject* head = SnakeBody();
  if (!head) return std::nullopt;
  if (head != _body.Get()) {  // a new level: its key is still to come, its rim still unmet
    _sawKey = false;
    _planned = false;
    for (auto& axis : _rim) axis[0] = axis[1] = std::nullopt;
    for (auto& axis : _rimSteps) axis[0] = axis[1] = 0;
    _unreachable.clear();
  }
  const Vector3 headPos = head->transform.Position();

  // On the road the stick only shifts the snake sideways: hold it toward the centre line.
  if (auto* follower = head->GetComponent<SplineFollower>(); follower && follower->follow && follower->spline) {
    const SplineComputer::Sample at = follower->spline->Evaluate(follower->Percent());
    const float h = std::clamp(-follower->motionOffset.x, -1.0f, 1.0f);
    return Aim{headPos, Flat(at.right) * h + Flat(at.forward) * 0.5f, Ref<GameObject>(head)};
  }

  const int snakeLayer = Engine::Current().Project().LayerIndex("Snake");
  const int foodLayer = Engine::Current().Project().LayerIndex("SnakeFood");
  _groundLayer = Engine::Current().Project().LayerIndex("Ground");
  const long long headDigit = DigitOf(*head).value_or(2);

  // The course: food, and the key once it shows (whichever is nearer, so it eats on its
  // way); once the key is gone the gate is open and the road's start is the only goal.
  std::optional<Vector3> goal, key;
  FindObjectsOfType(_meshes);
  for (MeshFilter* filter : _meshes)
    if (filter->mesh == "key") {
      key = filter->transform.Position();
      _sawKey = true;
    }
  if (!key && _sawKey) {
    for (SplineComputer* spline : FindObjectsOfType<SplineComputer>()) {
      auto* filter = spline->GetComponent<MeshFilter>();
      if (!filter || filter->mesh != "road" || spline->PointCount() < 2) continue;
      const Vector3 start = spline->GetPointPosition(0);
      goal = start + Math::Normalized(Flat(spline->GetPointPosition(1) - start)) * 3.0f;
    }
  }

  _dangers.clear();
  // The wallet it steers for stays its choice until another is clearly nearer: the stick
  // acts a step late, and two wallets about as near would otherwise swap every frame and
  // hold the snake between them.
  GameObject* chosen = nullptr;
  const GameObject* kept = _target.Get();
  // Kept lists, cleared each frame: the look at the scene builds nothing per frame.
  _edible.clear();
  _everyDanger.clear();
  _pickups.clear();
  FindObjectsOfType(_colliders);
  for (BoxCollider* collider : _colliders) {
    GameObject& food = collider->gameObject;
    if (food.layer == snakeLayer) continue;
    const Vector3 offset = Flat(food.transform.Position() - headPos);
    const float reach = std::sqrt(offset.x * offset.x + offset.z * offset.z);
    if (reach < 1e-3f) continue;
    if (food.layer != foodLayer) {
      // Other things to pick up (a diamond) are worth a visit on the way; invisible
      // triggers (spawn guards, the road's entry) are not things to touch.
      if (goal || !collider->isTrigger || !food.GetComponent<MeshFilter>()) continue;
      _pickups.push_back({&food, offset, reach});
      continue;
    }
    const long long digit = DigitOf(food).value_or(0);
    if (digit <= headDigit) {
      if (!goal) _edible.push_back({&food, offset, reach});
    } else {
      const Matrix4 m = collider->transform.LocalToWorldMatrix();
      const Danger danger{offset, RadiusOf(collider), Flat(Vector3(m[0])) * (0.5f * collider->size.x),
                          Flat(Vector3(m[2])) * (0.5f * collider->size.z)};
      _everyDanger.push_back(danger);
      if (reach < kLookAhead + 4) _dangers.push_back(danger);
    }
  }
  // The way round the bigger wallets: how far each thing is along it, and where to head
  // next. Straight lines alone lead into pockets between wallets and hold the snake there.
  const BoxCollider* mouth = head->GetComponent<BoxCollider>();
  const float headRadius = RadiusOf(mouth);
  const bool planned = PlanWays(headPos, mouth, goal ? goal : key);
  const float touchSlack = headRadius + 0.5f;
  // The mouth bites what its front half reaches, and the food's box meets it halfway.
  const float biteSlack = (mouth ? 0.5f * std::abs(mouth->size.z * mouth->transform.LossyScale().z) : 0.5f) + 0.5f;
  auto wayTo = [&](Vector3 offset, float straight) {
    if (!planned) return straight;
    const Vector3 at = headPos + offset;
    return _grid.WayTo({at.x, at.z}, touchSlack);
  };

  Vector3 pull{0, 0, 0};
  float nearest = std::numeric_limits<float>::max();
  Vector3 aimAt{0, 0, 0};
  if (goal || key) {
    const Vector3 offset = Flat((goal ? *goal : *key) - headPos);
    const float distance = glm::length(offset);
    if (distance > 1e-3f) {
      nearest = std::min(wayTo(offset, distance), std::numeric_limits<float>::max() / 2);
      pull = offset / distance;
      aimAt = offset;
    }
  }
  for (const Edible& p : _pickups) {
    const float way = wayTo(p.offset, p.reach);
    const float distance = p.food == kept ? way - kStickWithTarget : way;
    if (distance < nearest) {
      nearest = distance;
      pull = p.offset / p.reach;
      aimAt = p.offset;
      chosen = p.food;
    }
  }
  // Food lying against a bigger wallet is bait: the mouth reaches it only by touching the
  // wallet too, and a gap between two of them leaves no room to turn away after the bite.
  // Food no way leads to within a bite of is out of reach as well.
  for (const Edible& e : _edible) {
    if (e.reach - kStickWithTarget >= nearest) continue;
    if (std::any_of(_unreachable.begin(), _unreachable.end(), [&](const Ref<GameObject>& r) { return r.Get() == e.food; }))
      continue;
    const bool bait = std::any_of(_everyDanger.begin(), _everyDanger.end(), [&](const Danger& d) {
      return glm::length(d.offset - e.offset) < d.radius + headRadius + kBaitMargin;
    });
    if (bait) continue;
    const Vector3 at = headPos + e.offset;
    const float way = planned ? _grid.WayTo({at.x, at.z}, biteSlack) : e.reach;
    const float distance = e.food == kept ? way - kStickWithTarget : way;
    if (distance >= nearest) continue;
    nearest = distance;
    pull = e.offset / e.reach;
    aimAt = e.offset;
    chosen = e.food;
  }
  // Along the way found, the heading is toward a point a little ahead on it.
  _onWay = false;
  // A goal walled off for now (the head may grow, or eat its way through) is waited for
  // as near as the way goes, not pressed toward in a straight line.
  const bool walledOff = nearest >= std::numeric_limits<float>::max() / 2 && nearest < std::numeric_limits<float>::max();
  if (planned && nearest < std::numeric_limits<float>::max()) {
    const Vector3 at = headPos + aimAt;
    // A straight run that made no way for a second grazes a wallet the heading's check
    // shies from: then the way itself is followed, down the middle of the gap.
    const bool straighten = _steps >= _blockedUntil;
    if (auto step = _grid.StepToward({at.x, at.z}, {headPos.x, headPos.z}, kWayAhead, walledOff ? kWaitNear : touchSlack, straighten)) {
      const Vector3 towards = Vector3{step->x, 0, step->y} - Flat(headPos);
      if (glm::length(towards) > 1e-3f) {
        pull = towards / glm::length(towards);
        _onWay = true;
      }
    }
  }
  // Food behind a row of bigger wallets draws the snake against the row for good; food it
  // gets no nearer to in a few seconds is given up for another.
  // Measured along the way where there is one: going round a wall first takes the snake
  // further off.
  auto progressTo = [&](const GameObject& food) {
    const Vector3 offset = Flat(food.transform.Position() - headPos);
    return wayTo(offset, glm::length(offset));
  };
  if (chosen != _target.Get()) {
    _bestToTarget = chosen ? progressTo(*chosen) : 0;
    _targetSince = _steps;
  } else if (chosen) {
    const float now = progressTo(*chosen);
    if (now < _bestToTarget - 1.0f) {
      _bestToTarget = now;
      _targetSince = _steps;
    } else if (_steps - _targetSince > kGiveUpSteps) {
      if (_unreachable.size() == _unreachable.capacity()) _unreachable.erase(_unreachable.begin());  // room kept
      _unreachable.push_back(Ref<GameObject>(chosen));
    }
  }
  _target = Ref<GameObject>(chosen);
  // Without anything to eat it heads on up the stage, weaving a little.
  _wander = Math::Normalized(Vector3{0, 0, 1} * 0.2f + _wander + Vector3{Noise() * 0.15f, 0, Noise() * 0.15f});
  Vector3 want = nearest < std::numeric_limits<float>::max() ? pull : _wander;
  // Roaming with nothing to go for, or pressing straight at a goal no way leads to, the
  // head keeps to ground the way's search reaches: a gap the heading's own check lets it
  // through but the search does not would leave it in a pocket the search never finds a
  // way out of once the key shows.
  if (planned && !_onWay && (nearest == std::numeric_limits<float>::max() || walledOff)) {
    want = KeepToReachedGround(headPos, want);
    if (nearest == std::numeric_limits<float>::max()) _wander = want;
  }
  _headAt = headPos;
  Vector3 direction = AvoidDangers(want, mouth);
  if (nearest == std::numeric_limits<float>::max()) direction *= 0.6f;
  return Aim{headPos, direction, Ref<GameObject>(head)};
}

Vector3 Autopilot::KeepToReachedGround(Vector3 headPos, Vector3 want) const {
  auto reached = [&](Vector3 d) {
    for (float ahead : {0.5f, kWayAhead}) {
      const Vector3 at = headPos + d * ahead;
      if (_grid.WayTo({at.x, at.z}) == PathGrid::kUnreachable) return false;
    }
    return true;
  };
  if (reached(want)) return want;
  Vector3 best = want;
  float bestFit = -2;
  constexpr int kHeadings = 32;
  for (int i = 0; i < kHeadings; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / kHeadings;
    const Vector3 d{std::sin(a), 0, std::cos(a)};
    const float fit = glm::dot(d, want);
    if (fit > bestFit && reached(d)) {
      bestFit = fit;
      best = d;
    }
  }
  return best;
}

bool Autopilot::PlanWays(Vector3 headPos, const BoxCollider* mouth, std::optional<Vector3> target) {
  if (_everyDanger.empty()) return false;
  // The wallets lie still, so a search every few frames serves the frames between: the
  // way is followed on from wherever the head has got to along it.
  if (_planned && _framesSincePlan++ < kReplanFrames) return true;
  _framesSincePlan = 0;
  // The stage is the floor plate under the head, less the margin the head's centre keeps
  // from its edge; the goal beyond it (the road, once the gate is open) widens it.
  Vector2 low{headPos.x - 20, headPos.z - 20}, high{headPos.x + 20, headPos.z + 20};
  FindObjectsOfType(_meshes);
  for (MeshFilter* filter : _meshes) {
    if (filter->mesh != "box" || filter->gameObject.layer != _groundLayer) continue;
    const Vector3 c = filter->transform.Position(), half = glm::abs(filter->transform.LossyScale()) * 0.5f;
    if (std::abs(headPos.x - c.x) > half.x || std::abs(headPos.z - c.z) > half.z) continue;
    low = {c.x - half.x + kEdgeMargin, c.z - half.z + kEdgeMargin};
    high = {c.x + half.x - kEdgeMargin, c.z + half.z - kEdgeMargin};
    break;
  }
  if (target) {
    low = glm::min(low, Vector2{target->x, target->z} - 1.5f);
    high = glm::max(high, Vector2{target->x, target->z} + 1.5f);
  }
  // Not widened to take in the head's own cell: the head's centre stops at the margin, and
  // a row of cells beyond it would let a way run past a wallet standing at the edge where
  // the head cannot follow. A head on the margin's line starts from the nearest cell.
  // Round a wallet the head's corner reaches out to its half diagonal, the reach the
  // heading's own check allows for; a goal walled off at that reach is sought again at
  // half the head's width, what passes straight between two wallets, and last with the
  // margin a way's heading keeps: a head that wandered in through a gap that tight finds
  // its way out again through the same gap instead of waiting out the level there.
  const float across = mouth ? 0.5f * std::abs(mouth->size.x * mouth->transform.LossyScale().x) : 0.6f;
  for (float clearance : {RadiusOf(mouth) + kTouchMargin, across + kTouchMargin, across + kWayTouchMargin}) {
    _grid.Reset(low, high, kWayCell);
    for (const Danger& d : _everyDanger) {
      const Vector3 at = headPos + d.offset;
      _grid.Close({{at.x, at.z}, {d.halfX.x, d.halfX.z}, {d.halfZ.x, d.halfZ.z}}, clearance, kWaySoftBand);
    }
    _grid.SearchFrom({headPos.x, headPos.z});
    if (!target || _grid.WayTo({target->x, target->z}, RadiusOf(mouth) + 0.5f) != PathGrid::kUnreachable) break;
  }
  _planned = true;
  return true;
}

Vector3 Autopilot::AvoidDangers(Vector3 want, const BoxCollider* mouth) {
  // Bigger wallets are round obstacles: of a fan of headings, take the one that gets on
  // toward the goal best while its next few units of run keep clear of every obstacle.
  // Pushing away from each obstacle instead can balance the pull exactly and hold the
  // snake turning on the spot in front of a pair of them.
  const float headRadius = RadiusOf(mouth);
  Vector3 headHalf{0.6f, 0, 0.5f};
  if (mouth) headHalf = glm::abs(mouth->size * mouth->transform.LossyScale()) * 0.5f;
  // Pressed against the stage's rim the snake stands still whatever it wants; a heading
  // that made no way for a second is given up for two.
  ++_steps;
  if (_steps % 60 == 0) {
    if (glm::length(Flat(_headAt - _lastHeadAt)) < 1.0f) {
      _blocked = _heading;
      _blockedUntil = _steps + 120;
    }
    _lastHeadAt = _headAt;
  }
  // The rim is felt, not seen: a step that kept its way along one axis and made none along
  // the other, which the heading asked for, found the stage's edge there. Against it the
  // snake slides along the edge, so a heading's run is judged as that slide: a wallet
  // standing on the rim would otherwise look out of the way of a heading into the rim.
  const Vector3 moved = Flat(_headAt - _prevHeadAt);
  _prevHeadAt = _headAt;
  // A step moves along the facing of the step before, so the first step after a turn
  // looks the same: only a few such steps in a row are the edge.
  if (glm::length(moved) > 0.02f)
    for (int axis = 0; axis < 2; ++axis) {
      const float asked = axis ? _heading.z : _heading.x, made = axis ? moved.z : moved.x;
      for (int side = 0; side < 2; ++side) {
        const bool pressed = std::abs(asked) > 0.3f && (asked > 0) == (side == 1) && std::abs(made) < 0.005f;
        _rimSteps[axis][side] = pressed ? _rimSteps[axis][side] + 1 : 0;
        if (_rimSteps[axis][side] >= kRimSteps) _rim[axis][side] = axis ? _headAt.z : _headAt.x;
      }
    }
  auto slide = [&](Vector3 d) {
    for (int axis = 0; axis < 2; ++axis) {
      float& part = axis ? d.z : d.x;
      const float at = axis ? _headAt.z : _headAt.x;
      const std::optional<float>& edge = _rim[axis][part > 0];
      if (edge && std::abs(at - *edge) < 0.1f) part = 0;
    }
    return d;
  };
  const bool blocked = _steps < _blockedUntil;
  if (_dangers.empty() && !blocked) {
    _heading = want;
    return want;
  }
  // On a way found the straight run ahead bends with the way soon: judged over its next
  // stretch only, and the gap it threads counts as room enough.
  const float lookAhead = _onWay ? kWayAhead : kLookAhead;
  auto score = [&](Vector3 d) {
    const Vector3 run = slide(d);
    const float runLength = glm::length(run);
    float value = glm::dot(run, want) + (glm::dot(d, _heading) > 0.97f ? 0.15f : 0.0f);
    if (blocked) value -= 2.0f * std::max(0.0f, glm::dot(d, _blocked));
    const Vector3 path = runLength > 1e-3f ? run / runLength : Vector3{0, 0, 0};
    for (const Danger& danger : _dangers) {
      const float along = std::clamp(glm::dot(danger.offset, path), 0.0f, lookAhead);
      const float miss = glm::length(danger.offset - path * along);
      const float clearance = danger.radius + headRadius + (_onWay ? 0.1f : 0.6f);
      if (miss < clearance) value -= 3.0f * (clearance - miss) / clearance * (1.0f - 0.5f * along / lookAhead);
      // A heading whose run touches the wallet is death, however well it serves the goal:
      // no pull may outweigh it (a soft cost alone let food between two wallets win). It
      // grows with the depth, so that already too near, the way out is the heading away.
      // The head faces its heading: across it reaches half its width, along it half its length.
      Vector3 n = danger.offset - path * along;
      n = glm::length(n) > 1e-4f ? n / glm::length(n) : Vector3{-path.z, 0, path.x};
      const Vector3 side{-d.z, 0, d.x};
      // On a way found the way's own clearance has judged the run already; only a heading
      // that turns the head's side onto the wallet is refused here, so that the two never
      // disagree and hold the snake turning on the spot.
      const float mouthReach = _onWay ? headHalf.x : headHalf.x * std::abs(glm::dot(side, n)) + headHalf.z * std::abs(glm::dot(d, n));
      const float touch = danger.Reach(n) + mouthReach + (_onWay ? kWayTouchMargin : kTouchMargin);
      // Nor is a run refused that leads away from a wallet beside or behind the head: it
      // comes nearest where the head stands, which the way's search has judged already.
      // The box's reach toward the head's centre overstates a turned wallet's side, and
      // refusing every such run held the head turning back and forth beside a wallet at
      // the stage's edge, on a way that went on up the gap.
      const bool leadsAway = _onWay && glm::dot(danger.offset, path) <= 0;
      if (miss < touch && !leadsAway) value -= 10.0f * (1.0f + touch - miss) * (1.0f - 0.5f * along / lookAhead);
    }
    return value;
  };
  Vector3 best = want;
  float bestScore = score(want);
  constexpr int kHeadings = 32;
  for (int i = 0; i < kHeadings; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / kHeadings;
    const Vector3 d{std::sin(a), 0, std::cos(a)};
    const float value = score(d);
    if (value > bestScore) {
      bestScore = value;
      best = d;
    }
  }
  _heading = best;
  return best;
}

GameObject* Autopilot::SnakeBody() const {
  // The snake's root is the body on the snake layer; its label nearest the root is the head.
  const int snakeLayer = Engine::Current().Project().LayerIndex("Snake");
  FindObjectsOfType(_bodies);
  for (Rigidbody* body : _bodies)
    if (body->gameObject.layer == snakeLayer) return &body->gameObject;
  return nullptr;
}

FrameInput Autopilot::Next(long long frame, const FrameInput& device) {
  FrameInput input = device;
  input.pointerWentDown = input.pointerWentUp = false;
  input.pointerHeld = _held;
  input.pointerPosition = _pointer;

  auto press = [&](Vector2 at) {
    _held = true;
    _pointer = at;
    input.pointerWentDown = true;
    input.pointerHeld = true;
    input.pointerPosition = at;
  };
  auto release = [&]() {
    _held = false;
    input.pointerWentUp = true;
    input.pointerHeld = false;
  };

  if (_held && _releaseAt >= 0 && frame >= _releaseAt) {
    release();
    _releaseAt = -1;
    return input;
  }

  if (auto tap = ButtonToTap()) {
    if (_held) {
      release();
      return input;
    }
    if (frame - _lastTap >= kTapInterval) {
      press(*tap);
      _lastTap = frame;
      _releaseAt = frame + 1;
    }
    return input;
  }

  Joystick* joystick = FindObjectOfType<Joystick>();
  RectTransform* area = joystick ? joystick->GetComponent<RectTransform>() : nullptr;
  if (joystick && area) {
    const Rect r = UiLayout::ScreenRect(*area);
    if (!_held || _releaseAt >= 0) {
      // Press inside the joystick's area, in its lower middle where a thumb would go.
      if (_held) {
        release();
        return input;
      }
      press({r.x + r.width * 0.5f, r.y + r.height * 0.75f});
      return input;
    }
    if (!joystick->Dragging() && frame - _lastTap > kTapInterval) {
      release();  // the press missed the joystick; try again next frame
      _lastTap = frame;
      return input;
    }
    auto aim = Steering();
    if (aim && aim->body != _body) {
      // A new level's snake waits for a press of its own: start the drag again.
      _body = aim->body;
      release();
      return input;
    }
    if (aim) {
      // Screen up is the camera's flat forward, screen right its flat right.
      Vector3 forward{0, 0, 1}, right{1, 0, 0};
      if (Camera* camera = Camera::Main()) {
        forward = Math::Normalized(Flat(camera->transform.Forward()));
        right = Math::Normalized(Flat(camera->transform.Right()));
        if (forward == Vector3{0, 0, 0}) forward = {0, 0, 1};
        if (right == Vector3{0, 0, 0}) right = {1, 0, 0};
      }
      const float x = glm::dot(aim->direction, right);
      const float y = glm::dot(aim->direction, forward);
      const float reach = joystick->radius * 0.8f * (Screen::Height() / 1920.0f);
      const Vector2 base = joystick->BaseScreenPosition();
      _pointer = {base.x + x * reach, base.y - y * reach};  // screen y grows downwards
      input.pointerPosition = _pointer;
    }
    return input;
  }

  // Nothing to steer: the shoot-out, or a screen that waits for a tap. With a snake in
  // play it is the shoot-out: tap as often as a press and a release allow, so that no
  // shot waits on the bot once the pause between shots is over.
  if (_held) {
    release();
    return input;
  }
  const bool shooting = Engine::HasCurrent() && SnakeBody();
  if (frame - _lastTap >= (shooting ? _shotTapInterval : kTapInterval)) {
    press({Screen::Width() * 0.5f, Screen::Height() * 0.5f});
    _lastTap = frame;
    _releaseAt = frame + 1;
  }
  return input;
}

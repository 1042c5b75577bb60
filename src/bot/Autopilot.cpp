// A simple autopilot: good enough to play levels through unattended (smoke runs, the
// benchmarks' steady scenes), not to play well. Everything it knows comes from engine
// types: buttons and their actions, the joystick's rectangle, objects on the food and
// snake layers, and the digit labels on the wallets.
#include "bot/Autopilot.h"

#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/motion/Physics.h"
#include "platform/core/Registry.h"
#include "platform/render/Render.h"
#include "platform/core/Scene.h"
#include "platform/ui/UI.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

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
    const std::string full = type->name + "." + action.method;
    for (const char* wanted : kForwardActions)
      if (full == wanted) return true;
  }
  return false;
}

/// The number on a wallet's label, if it has one.
std::optional<long long> DigitOf(const GameObject& object) {
  for (Text* text : object.GetComponentsInChildren<Text>()) {
    const std::string& s = text->text;
    long long value = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc() && p == s.data() + s.size()) return value;
  }
  return std::nullopt;
}

Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }

}  // namespace

Autopilot::Autopilot(std::uint64_t seed) : _state(seed * 2654435761u + 0x9E3779B97F4A7C15ull) {}

float Autopilot::Noise() {
  _state = _state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<float>((_state >> 40) & 0xFFFFFF) / static_cast<float>(0xFFFFFF) * 2.0f - 1.0f;
}

std::optional<Vector2> Autopilot::ButtonToTap() const {
  for (Button* button : FindObjectsOfType<Button>()) {
    if (!button->interactable || !IsForward(*button)) continue;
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
  const int snakeLayer = Engine::Current().Project().LayerIndex("Snake");
  const int foodLayer = Engine::Current().Project().LayerIndex("SnakeFood");
  // The snake's root is the body on the snake layer; its label nearest the root is the head.
  GameObject* head = nullptr;
  for (Rigidbody* body : FindObjectsOfType<Rigidbody>())
    if (body->gameObject.layer == snakeLayer) {
      head = &body->gameObject;
      break;
    }
  if (!head) return std::nullopt;
  const Vector3 headPos = head->transform.Position();
  const long long headDigit = DigitOf(*head).value_or(2);

  Vector3 pull{0, 0, 0};
  Vector3 push{0, 0, 0};
  float nearest = std::numeric_limits<float>::max();
  for (BoxCollider* collider : FindObjectsOfType<BoxCollider>()) {
    GameObject& food = collider->gameObject;
    if (food.layer == snakeLayer) continue;
    if (food.layer != foodLayer) {
      // Other triggers (a key, a pickup, the road's entry) are worth a visit as well.
      if (!collider->isTrigger) continue;
      const Vector3 offset = Flat(food.transform.Position() - headPos);
      const float distance = std::sqrt(offset.x * offset.x + offset.z * offset.z);
      if (distance > 1e-3f && distance < nearest) {
        nearest = distance;
        pull = offset / distance;
      }
      continue;
    }
    const Vector3 offset = Flat(food.transform.Position() - headPos);
    const float distance = std::sqrt(offset.x * offset.x + offset.z * offset.z);
    if (distance < 1e-3f) continue;
    const long long digit = DigitOf(food).value_or(0);
    if (digit <= headDigit) {
      if (distance < nearest) {
        nearest = distance;
        pull = offset / distance;
      }
    } else if (distance < 6.0f) {
      push -= offset / (distance * distance);  // stronger the closer it is
    }
  }
  // Without anything to eat it heads on up the stage, weaving a little.
  _wander = Math::Normalized(Vector3{0, 0, 1} * 0.2f + _wander + Vector3{Noise() * 0.15f, 0, Noise() * 0.15f});
  Vector3 direction = (nearest < std::numeric_limits<float>::max() ? pull : _wander * 0.6f) + push * 2.0f;
  const float length = std::sqrt(direction.x * direction.x + direction.z * direction.z);
  if (length > 1.0f) direction /= length;
  return Aim{headPos, direction, Ref<GameObject>(head)};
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

  // Nothing to steer: the shoot-out, or a screen that waits for a tap.
  if (_held) {
    release();
    return input;
  }
  if (frame - _lastTap >= kTapInterval) {
    press({Screen::Width() * 0.5f, Screen::Height() * 0.5f});
    _lastTap = frame;
    _releaseAt = frame + 1;
  }
  return input;
}

// A small food stage built in code for the snake, movement and level tests: a HUD stand-in
// (game monitor, UI controller, HUD with joystick), the camera rig, the level loop with a
// gate, and the snake's root with its head. Wallets come from the game's own templates.
#pragma once

#include "flow/GameMonitor.h"
#include "level/Gate.h"
#include "level/GateKey.h"
#include "level/LevelLoop.h"
#include "movement/CameraController.h"
#include "movement/HeadSnakeMovement.h"
#include "platform/services/Backends.h"
#include "TestEngine.h"
#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/motion/Physics.h"
#include "platform/render/Render.h"
#include "platform/services/Services.h"
#include "platform/core/Time.h"
#include "platform/ui/UI.h"
#include "snake/Death.h"
#include "snake/DigitCanvasLookOnCamera.h"
#include "snake/Snake.h"
#include "snake/SnakeActionsVisualizer.h"
#include "snake/SnakeMoneyEater.h"
#include "snake/SnakePartEntity.h"
#include "snake/SnakePartFactory.h"
#include "snake/SnakePartMovemet.h"
#include "ui/InGameUI.h"
#include "ui/UIcontroller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace testbed {

/// Sets one named field of a component the way a scene file does (through Fields()).
class FieldSetter final : public FieldVisitor {
 public:
  using Value = std::variant<Object*, Prefab, int, float, bool, Vector2, Vector3>;
  FieldSetter(const char* field, Value value) : _field(field), _value(std::move(value)) {}
  // Stays false when no field has the name, and also when the name matches but the stored value is
  // of another type.
  bool found = false;

  void Visit(const char* n, bool& v) override { Take(n, v); }
  void Visit(const char* n, int& v) override { Take(n, v); }
  // Types that Value cannot hold are passed over, so naming such a field leaves found false and
  // Set reports it.
  void Visit(const char* n, std::int64_t&) override { (void)n; }
  void Visit(const char* n, float& v) override { Take(n, v); }
  void Visit(const char* n, std::string&) override { (void)n; }
  void Visit(const char* n, Vector2& v) override { Take(n, v); }
  void Visit(const char* n, Vector3& v) override { Take(n, v); }
  void Visit(const char* n, Vector4&) override { (void)n; }
  void Visit(const char* n, Quaternion&) override { (void)n; }
  void Visit(const char* n, Color&) override { (void)n; }
  void Visit(const char* n, Prefab& v) override { Take(n, v); }
  void Visit(const char* n, ActionRef&) override { (void)n; }
  void VisitEnum(const char* n, int&, std::span<const char* const>) override { (void)n; }
  // The slot itself decides whether the object fits: the result of Assign becomes found. A value
  // that is not an Object* fails before Assign is called.
  void VisitRef(const char* n, const RefSlot& slot) override {
    if (!Matches(n)) return;
    auto* target = std::get_if<Object*>(&_value);
    found = target && slot.Assign(*target);
  }
  // No list size is given here, and BeginRecord answers false, so this visitor supplies no list or
  // record contents. The bed passes the wallet rows and the camera table through SetRows and
  // SetDigitTable instead.
  std::optional<std::size_t> BeginList(const char*, std::size_t) override { return std::nullopt; }
  void EndList() override {}
  bool BeginRecord(const char*) override { return false; }
  void EndRecord() override {}
  // Values flow from the visitor into the component, as in a scene load.
  bool IsLoading() const override { return true; }

 private:
  bool Matches(const char* n) const { return n && _field == n; }
  // The type must match exactly, because std::get_if does not convert. An int given for a float
  // field leaves the slot untouched and found false, so write 1.0f there and not 1.
  template <class T> void Take(const char* n, T& slot) {
    if (!Matches(n)) return;
    if (auto* v = std::get_if<T>(&_value)) {
      slot = *v;
      found = true;
    }
  }
  std::string _field;
  Value _value;
};

// A failed ASSERT_TRUE returns from this helper only: the test is marked as failed, but the caller
// goes on with the field unset. The void return type is what allows the assertion here, and lets
// the constructor of Bed use it indirectly.
inline void Set(Component& c, const char* field, FieldSetter::Value value) {
  FieldSetter setter(field, std::move(value));
  c.Fields(setter);
  ASSERT_TRUE(setter.found) << "no settable field '" << field << "' on " << c.Describe();
}
// Taking an Object& makes &target exactly an Object*, whatever derived type is passed, so the
// variant picks its pointer alternative.
inline void SetRef(Component& c, const char* field, Object& target) { Set(c, field, &target); }

/// The factory table the levels use: Wallet2 ... Wallet8192, bigger wallets bigger.
inline std::vector<SnakePartFactory::PrefabNumberAgregator> WalletRows() {
  std::vector<SnakePartFactory::PrefabNumberAgregator> rows;
  // The digit is 2 to the power k and the third value grows by 0.06 a row: k = 1 gives 2 and 1.0,
  // k = 2 gives 4 and 1.06, k = 13 gives 8192 and 1.72.
  for (int k = 1; k <= 13; ++k)
    rows.push_back({Prefab::FromTemplate("Wallet" + std::to_string(1 << k)), 1 << k, 1.0f + 0.06f * (k - 1)});
  return rows;
}

/// One physics step per frame keeps the arithmetic of the expectations simple.
inline constexpr float kStep = 0.02f;

// Standing outside Bed, this struct is complete with its member initializers by the time the
// constructor's default argument `Options o = {}` needs them. Nested in Bed, it would not be.
struct BedOptions {
  int level = 1;
  // Goes into the "LastLevelDigit" pref and reaches the head during the first frame.
  int carriedDigit = 2;
  // When false, the root gets no HeadSnakeMovement, so a test can move the snake itself.
  bool withSteering = true;
  bool levelLoopDebug = false;
  Vector3 cameraPosition{0, 10, -8};
  std::vector<CameraController::DigitYscaleFactor> cameraTable{};
};

// The bed owns only the engine. The other pointers are borrowed from the engine or its scene, so
// none may be used after the engine is gone or after the object behind it is destroyed.
struct Bed {
  std::unique_ptr<Engine> engine;
  MemoryAnalyticsBackend* analytics = nullptr;
  CountingHapticsBackend* haptics = nullptr;

  GameMonitor* monitor = nullptr;
  Joystick* joystick = nullptr;
  GameObject* tutorHand = nullptr;
  CameraController* rig = nullptr;
  LevelLoop* loop = nullptr;
  Gate* gate = nullptr;
  GameObject* key = nullptr;
  GameObject* root = nullptr;
  Snake* snake = nullptr;
  // Fixed at the part built in the constructor, while Head() asks the snake for its main part at
  // each call.
  SnakePartEntity* initialHead = nullptr;

  using Options = BedOptions;


  explicit Bed(Options o = {}) {
    engine = std::make_unique<Engine>(StrictEngineConfig());
    auto a = std::make_unique<MemoryAnalyticsBackend>();
    // The raw pointer has to be taken before the move, since `a` is null afterwards. The same goes
    // for the haptics backend.
    analytics = a.get();
    engine->SetAnalyticsBackend(std::move(a));
    auto h = std::make_unique<CountingHapticsBackend>();
    haptics = h.get();
    engine->SetHapticsBackend(std::move(h));
    // Both prefs are written before any object wakes, so the first frame already finds the level
    // and the carried digit.
    Prefs::SetInt("Level", o.level);
    Prefs::SetInt("LastLevelDigit", o.carriedDigit);

    Scene& scene = SceneManager::GetActiveScene();
    std::vector<GameObject*> made;
    // Objects are created dormant and noted in `made`, so that the stage can be wired in peace and
    // woken together. One created without this lambda would be missing from the list handed to
    // WakeObjects.
    auto object = [&](const char* name, Transform* parent = nullptr) -> GameObject& {
      GameObject& g = engine_detail::CreateDormantObject(name, scene);
      if (parent) g.transform.SetParent(parent, false);
      made.push_back(&g);
      return g;
    };

    // HUD stand-in: the monitor and the HUD pieces gameplay reaches.
    GameObject& hud = object("Hud");
    monitor = &hud.AddComponentDormant<GameMonitor>();
    auto& ui = hud.AddComponentDormant<UIcontroller>();
    auto& inGame = hud.AddComponentDormant<InGameUI>();
    ui.SetEnabled(false);      // no panels in this bed
    inGame.SetEnabled(false);  // no HUD texts either
    GameObject& stick = object("Joystick", &hud.transform);
    joystick = &stick.AddComponentDormant<Joystick>();
    tutorHand = &object("TutorHand", &hud.transform);
    // These references form the path from the monitor to the UI controller, on to the in-game HUD,
    // and from there to the joystick and the hand. A gap anywhere cuts off what lies behind it.
    SetRef(*monitor, "_ui", ui);
    SetRef(ui, "_inGameUI", inGame);
    SetRef(inGame, "_joystick", *joystick);
    SetRef(inGame, "_tutorHandTap", *tutorHand);

    // Gate, key and level loop.
    GameObject& gateObject = object("Gate");
    gateObject.transform.SetPosition({0, 0, 30});
    gate = &gateObject.AddComponentDormant<Gate>();
    GameObject& left = object("LeftDoor", &gateObject.transform);
    left.transform.SetLocalEulerAngles({0, -90, 0});
    GameObject& right = object("RightDoor", &gateObject.transform);
    right.transform.SetLocalEulerAngles({0, -90, 0});
    key = &object("Key");
    // Four units short of the gate, which stands at z = 30.
    key->transform.SetPosition({0, 0.5f, 26});
    auto& keyBox = key->AddComponentDormant<BoxCollider>();
    keyBox.isTrigger = true;
    auto& keyBody = key->AddComponentDormant<Rigidbody>();
    // Kinematic and without gravity, so the body keeps the key at its height of 0.5 instead of
    // letting it fall.
    keyBody.isKinematic = true;
    keyBody.useGravity = false;
    auto& gateKey = key->AddComponentDormant<GateKey>();
    SetRef(*gate, "_leftDoor", left);
    SetRef(*gate, "_rightDoor", right);
    SetRef(*gate, "_key", *key);
    // Gate and key refer to each other, so both components must exist before either link is set.
    SetRef(gateKey, "_gate", *gate);
    GameObject& loopObject = object("LevelLoop");
    loop = &loopObject.AddComponentDormant<LevelLoop>();
    SetRef(*loop, "_gate", *gate);
    Set(*loop, "_DEBUG", o.levelLoopDebug);

    // Camera rig.
    GameObject& cam = object("Main Camera");
    cam.tag = "MainCamera";
    // The pose must be in place before the Step at the end, because the rig measures in that first
    // frame.
    cam.transform.SetPosition(o.cameraPosition);
    cam.transform.SetEulerAngles({50, 0, 0});
    cam.AddComponentDormant<Camera>();
    rig = &cam.AddComponentDormant<CameraController>();
    rig->SetDigitTable(o.cameraTable);

    // The snake's root and its head.
    root = &object("Snake");
    root->SetLayer("Snake");
    snake = &root->AddComponentDormant<Snake>();
    root->AddComponentDormant<SnakePartFactory>().SetRows(WalletRows());
    auto& visual = root->AddComponentDormant<SnakeActionsVisualizer>();
    Set(visual, "_growUpVfx", Prefab::FromTemplate("GrowUpVfx"));
    Set(visual, "_AppentVfx", Prefab::FromTemplate("AppendVfx"));
    root->AddComponentDormant<MeshFilter>().mesh = "wallet";
    auto& mouth = root->AddComponentDormant<BoxCollider>();
    mouth.isTrigger = true;
    mouth.size = {0.5f, 0.5f, 0.5f};  // the head resizes it before the first frame
    root->AddComponentDormant<SnakeMoneyEater>();
    auto& death = root->AddComponentDormant<Death>();
    auto& body = root->AddComponentDormant<Rigidbody>();
    body.useGravity = false;
    // With gravity off, and height and rotation frozen, physics can only slide the root across the
    // horizontal plane.
    body.constraints = kFreezeRotation | kFreezePositionY;
    if (o.withSteering) root->AddComponentDormant<HeadSnakeMovement>();
    SetRef(*snake, "_camera", cam.transform);
    // Snake and rig need each other: the snake holds the camera's transform and the rig holds the
    // snake's root.
    rig->SetPlayerTransform(Ref<Transform>(root->transform));

    GameObject& head = object("Head", &root->transform);
    head.SetLayer("Snake");
    head.AddComponentDormant<MeshFilter>().mesh = "wallet";
    auto& headBox = head.AddComponentDormant<BoxCollider>();
    headBox.size = {1.2f, 0.6f, 1.0f};
    initialHead = &head.AddComponentDormant<SnakePartEntity>();
    Set(*initialHead, "_isHeadPart", true);
    head.AddComponentDormant<SnakePartMovemet>();
    GameObject& label = object("Digit", &head.transform);
    auto& text = label.AddComponentDormant<Text>();
    auto& look = label.AddComponentDormant<DigitCanvasLookOnCamera>();
    SetRef(*initialHead, "_textDigit", text);
    SetRef(*initialHead, "_digitCanvasLook", look);
    GameObject& vfx = object("DeathVfx", &root->transform);
    auto& particles = vfx.AddComponentDormant<ParticleSystem>();
    SetRef(death, "_deathVfx", particles);

    // Comes after the last reference is set. Waking an object earlier would let its components run
    // with fields still empty.
    engine_detail::WakeObjects(made);
    Step();  // Start: the head sizes the mouth, the rig measures, the carried digit applies
  }

  /// Frames of one physics step each, with `input` on the first of them.
  void Step(int frames = 1, const FrameInput& input = {}) {
    // A touch passed with several frames is seen in the first one only; the others get an empty
    // input, not a held pointer. Zero frames do nothing.
    for (int i = 0; i < frames; ++i) engine->Frame(kStep, i == 0 ? input : FrameInput{});
  }
  // Rounds because the float quotient can land just under a whole number, and a plain cast would
  // then lose a frame. Seconds(0.5f) runs 25 frames.
  void Seconds(float seconds) { Step(static_cast<int>(std::lround(seconds / kStep))); }
  // Press and hold in a single frame. No release is sent, and a plain Step afterwards carries an
  // empty input.
  void Touch() {
    FrameInput in;
    in.pointerWentDown = true;
    in.pointerHeld = true;
    Step(1, in);
  }
  /// Pushes the joystick by `amount` (0..1) of its radius towards screen direction (x, y up).
  void Stick(Vector2 direction, float amount = 1) {
    // Ends any earlier drag first, so that repeated calls each start again from the same centre at
    // (500, 500).
    joystick->EndDrag();
    joystick->BeginDrag({500, 500});
    const float r = joystick->radius * amount;
    // Screen y grows downwards, so the upward part is subtracted: direction (0, 1) with amount 0.5
    // and radius 80 drags to (500, 460). The direction is not normalised, so a length other than 1
    // scales the push as well.
    joystick->Drag({500 + direction.x * r, 500 - direction.y * r}, 1.0f);
  }

  SnakePartEntity& Head() { return snake->GetMainPart(); }
  // An empty reference is listed as -1, so the result keeps the length and order of SnakeParts().
  std::vector<int> Digits() const {
    std::vector<int> out;
    for (const Ref<SnakePartEntity>& p : snake->SnakeParts()) out.push_back(p ? p->PartDigit() : -1);
    return out;
  }

  /// A wallet of `digit` lying as food at `position`, as the food spawner prepares one.
  SnakePartEntity& Food(int digit, Vector3 position, const char* layer = "SnakeFood") {
    // The digit becomes part of the template's name, so it must be one that has a wallet template,
    // such as 2, 4 or 8.
    GameObject& copy = Instantiate(Prefab::FromTemplate("Wallet" + std::to_string(digit)), position, Quaternion{1, 0, 0, 0});
    copy.SetLayer(layer);
    copy.GetComponent<BoxCollider>()->isTrigger = true;
    auto* entity = copy.GetComponent<SnakePartEntity>();
    entity->ChangeDigit(digit);
    // Food has to lie still, so a copy that comes with a SnakePartMovemet loses it.
    if (auto* follower = copy.GetComponent<SnakePartMovemet>()) Destroy(*follower);
    return *entity;
  }
  /// Food placed on the head: eaten at the next physics step.
  SnakePartEntity& FeedHead(int digit) { return Food(digit, root->transform.Position()); }

  // Compares the event name only; what the event carries is not looked at.
  int CountDesignEvents(const std::string& name) const {
    return static_cast<int>(std::count_if(analytics->events.begin(), analytics->events.end(),
                                          [&](const MemoryAnalyticsBackend::Event& e) { return e.name == name; }));
  }
  // The whole line must be equal; a part of a longer line does not count.
  bool Logged(const std::string& line) const {
    const auto& lines = Debug::Captured();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

}  // namespace testbed

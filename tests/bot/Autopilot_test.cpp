// The autopilot presses inside the joystick and drags towards the nearest wallet it may
// eat, away from bigger ones, reading only engine objects; it never presses keys.
#include "TestEngine.h"
#include "bot/Autopilot.h"

#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/motion/Physics.h"
#include "platform/motion/Spline.h"
#include "platform/render/Render.h"
#include "platform/ui/UI.h"
#include "snake/SnakePartEntity.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The digit is kept as the text a wallet's label shows, because the scene built here carries its
// values in Text components.
struct Food {
  Vector3 position;
  const char* digit;
};

// The sign multiplies the measured offset, so one comparison serves both directions: an offset of
// -25 with sign -1 gives 25, which is over the 10 pixel margin.
struct SteerCase {
  const char* what;
  std::vector<Food> food;
  Vector2 expectedSign;  // of (pointer - joystick base), screen y down; 0: don't care
};

class AutopilotSteering : public ::testing::TestWithParam<SteerCase> {
 protected:
  // Builds the smallest scene the bot can steer in: a joystick on a canvas and a snake whose head
  // is labelled 8. In the steering cases nothing moves the snake, so it stays at the origin and a
  // food's position is also its direction from the head.
  void SetUp() override {
    engine = std::make_unique<Engine>(StrictEngineConfig(3));

    GameObject& canvas = GameObject::Create("Canvas");
    canvas.AddComponent<Canvas>();
    auto& canvasRect = canvas.AddComponent<RectTransform>();
    canvasRect.anchorMin = {0, 0};
    canvasRect.anchorMax = {1, 1};
    canvasRect.sizeDelta = {0, 0};
    GameObject& stick = GameObject::Create("Joystick");
    stick.transform.SetParent(&canvas.transform, false);
    auto& stickRect = stick.AddComponent<RectTransform>();
    // With a zero sizeDelta the rect is exactly its anchors, the full width and six tenths of the
    // height, so part of the screen lies outside the joystick and a press can miss it.
    stickRect.anchorMin = {0, 0};
    stickRect.anchorMax = {1, 0.6f};
    stickRect.sizeDelta = {0, 0};
    joystick = &stick.AddComponent<Joystick>();

    GameObject& snake = GameObject::Create("Snake");
    this->snake = &snake;
    snake.SetLayer("Snake");
    auto& body = snake.AddComponent<Rigidbody>();
    body.useGravity = false;
    body.isKinematic = true;
    GameObject& head = GameObject::Create("Head");
    head.transform.SetParent(&snake.transform, false);
    // This 8 is what the foods are measured against: 2, 4 and 8 are edible, 16 and 64 are too big.
    Label(head, "8");
  }

  // Not inlined: GCC 12's -Wrestrict misfires on the inlined string assignment in release.
  [[gnu::noinline]] static void Label(GameObject& object, const char* digits) {
    object.AddComponent<Text>().text = digits;
  }

  GameObject& AddFood(const Food& f) {
    GameObject& food = GameObject::Create("Food");
    food.SetLayer("SnakeFood");
    food.transform.SetPosition(f.position);
    food.AddComponent<BoxCollider>().isTrigger = true;
    GameObject& label = GameObject::Create("Label");
    label.transform.SetParent(&food.transform, false);
    Label(label, f.digit);
    return food;
  }

  /// The stage's floor: `width` across, `length` along, its middle at `z`.
  static void AddFloor(float z, float width, float length) {
    GameObject& floor = GameObject::Create("StageFloor");
    floor.SetLayer("Ground");
    floor.transform.SetPosition({0, -0.5f, z});
    floor.transform.SetLocalScale({width, 1, length});
    floor.AddComponent<MeshFilter>().mesh = "box";
  }

  static void AddKey(float z) {
    GameObject& key = GameObject::Create("Key");
    key.transform.SetPosition({0, 1, z});
    key.AddComponent<MeshFilter>().mesh = "key";
    key.AddComponent<BoxCollider>().isTrigger = true;
  }

  /// A wallet's box as the stage deals it: turned by `turn` degrees, at `scale`.
  static void AddWallet(Vector3 at, float turn, float scale, const char* digit) {
    GameObject& wallet = GameObject::Create("Wallet");
    wallet.SetLayer("SnakeFood");
    wallet.transform.SetPosition(at);
    wallet.transform.SetRotation(Math::Euler(Vector3{0, turn, 0}));
    wallet.transform.SetLocalScale(Vector3{scale});
    auto& box = wallet.AddComponent<BoxCollider>();
    box.isTrigger = true;
    box.size = {1.2f, 0.6f, 1.0f};
    GameObject& label = GameObject::Create("Label");
    label.transform.SetParent(&wallet.transform, false);
    Label(label, digit);
  }

  /// Runs the bot for `frames` and returns where it holds the pointer against the
  /// joystick's base (screen pixels, y down).
  Vector2 Drive(long long frames, long long from = 0) {
    // The bot is asked before the engine runs the frame, so it decides on what the frame before
    // left behind. Passing `from` lets a second call carry on the numbering: Drive(30) then
    // Drive(5, 30) feeds frames 0 to 29 and 30 to 34.
    FrameInput last;
    for (long long frame = from; frame < from + frames; ++frame) {
      last = bot.Next(frame, FrameInput{});
      engine->Frame(1.0f / 60.0f, last);
    }
    EXPECT_TRUE(joystick->Dragging());
    return last.pointerPosition - joystick->BaseScreenPosition();
  }

  std::unique_ptr<Engine> engine;
  Joystick* joystick = nullptr;
  GameObject* snake = nullptr;
  // One bot lives through all the Drive calls of a test, so a choice it made in one call can still
  // hold in the next.
  Autopilot bot{1};
};

// Reuses the scene and Drive for tests without a parameter. They must not call GetParam, which has
// no value outside a TEST_P.
class AutopilotCourse : public AutopilotSteering {};

}  // namespace

TEST_P(AutopilotSteering, DragsTheJoystickTowardsFoodItMayEat) {
  for (const Food& f : GetParam().food) AddFood(f);
  Autopilot bot(1);
  FrameInput last;
  bool pressedInside = false;
  for (long long frame = 0; frame < 30; ++frame) {
    last = bot.Next(frame, FrameInput{});
    EXPECT_TRUE(last.keysDown.none()) << "the autopilot never presses keys";
    engine->Frame(1.0f / 60.0f, last);
    // Looked at after the engine has run the frame, so Dragging already answers for the press made
    // in that frame.
    pressedInside = pressedInside || (last.pointerWentDown && joystick->Dragging());
  }
  ASSERT_TRUE(pressedInside);
  ASSERT_TRUE(joystick->Dragging());
  const Vector2 offset = last.pointerPosition - joystick->BaseScreenPosition();
  const Vector2 sign = GetParam().expectedSign;
  if (sign.x != 0) {
    EXPECT_GT(offset.x * sign.x, 10.0f) << GetParam().what;
  }
  if (sign.y != 0) {
    EXPECT_GT(offset.y * sign.y, 10.0f) << GetParam().what;
  }
}

// World +z is up the screen and screen y points down, so food at z = 6 expects a negative y. The
// bait cases turn on spacing: food 1.4 from a bigger wallet is refused, food 3.5 from one is taken
// though a farther wallet is also on offer.
INSTANTIATE_TEST_SUITE_P(
    Food, AutopilotSteering,
    ::testing::Values(SteerCase{"edible to the right", {{{6, 0, 0}, "4"}}, {1, 0}},
                      SteerCase{"edible ahead (screen up)", {{{0, 0, 6}, "8"}}, {0, -1}},
                      SteerCase{"nearest edible wins over a farther one", {{{-3, 0, 0}, "2"}, {{9, 0, 0}, "2"}}, {-1, 0}},
                      SteerCase{"bigger wallets are not food", {{{-4, 0, 0}, "64"}, {{7, 0, 0}, "2"}}, {1, 0}},
                      // Food the mouth reaches only by touching a bigger wallet is passed over
                      // for farther food, however near it lies.
                      SteerCase{"food against a bigger wallet is bait", {{{-3, 0, 0}, "2"}, {{-3, 0, 1.4f}, "64"}, {{8, 0, 0}, "2"}}, {1, 0}},
                      SteerCase{"food in a gap between two bigger wallets is bait",
                                {{{-4, 0, 0}, "2"}, {{-4, 0, 1.6f}, "16"}, {{-4, 0, -1.6f}, "16"}, {{8, 0, 0}, "4"}},
                                {1, 0}},
                      SteerCase{"food clear of a bigger wallet is food", {{{-3, 0, 0}, "2"}, {{-3, 0, 3.5f}, "64"}, {{8, 0, 0}, "2"}}, {-1, 0}}));

// The game's wallets tell the bot their digits themselves; their labels are only drawn.
// Each label here says the opposite of its wallet: read by the labels, the left wallet
// would be the near food and the right one a danger, and the head too small for either.
TEST_F(AutopilotCourse, ReadsDigitsFromTheWalletsNotTheirLabels) {
  struct Wallet {
    Vector3 position;
    int digit;
    const char* label;
  } wallets[] = {{{-4, 0, 0}, 64, "2"}, {{7, 0, 0}, 2, "64"}};
  for (const Wallet& w : wallets) {
    GameObject& food = AddFood({w.position, w.label});
    food.AddComponent<SnakePartEntity>().ChangeDigit(w.digit);
  }
  Transform* head = snake->transform.Children().front();
  head->gameObject.GetComponent<Text>()->text = "1";
  head->gameObject.AddComponent<SnakePartEntity>().ChangeDigit(8);
  const Vector2 offset = Drive(30);
  EXPECT_GT(offset.x, 10.0f) << "toward the wallet of 2, away from the one of 64";
}

TEST(Autopilot, TapsTheScreenWhenThereIsNothingToSteer) {
  Engine engine(StrictEngineConfig(kClockSeed));
  Autopilot bot(1);
  int downs = 0, ups = 0;
  for (long long frame = 0; frame < 5 * Autopilot::kTapInterval; ++frame) {
    const FrameInput in = bot.Next(frame, FrameInput{});
    // The flags are bools, so each adds 0 or 1. The release of the fifth tap must also fall inside
    // the five intervals for the two counts to match.
    downs += in.pointerWentDown;
    ups += in.pointerWentUp;
    engine.Frame(1.0f / 60.0f, in);
  }
  EXPECT_EQ(downs, 5);
  EXPECT_EQ(ups, 5);
}

// On the ground the key is about 6.1 away and the edible wallet 9, on the opposite side, so the
// sign of x tells which one was picked.
TEST_F(AutopilotCourse, GoesForTheKeyOnceItShowsAndThenForTheRoad) {
  AddFood({{9, 0, 0}, "4"});    // edible, to the right, but farther than the key
  AddFood({{-2, 0, 8}, "64"});  // too big, and off the way to the key
  GameObject& key = GameObject::Create("Key");
  key.transform.SetPosition({-6, 1, 1});
  key.AddComponent<MeshFilter>().mesh = "key";
  key.AddComponent<BoxCollider>().isTrigger = true;
  GameObject& road = GameObject::Create("Road");
  auto& spline = road.AddComponent<SplineComputer>();
  spline.points = {{3, 0, 10}, {3, 0, 30}};
  road.AddComponent<MeshFilter>().mesh = "road";

  const Vector2 toKey = Drive(30);
  EXPECT_LT(toKey.x, -10.0f) << "the key, nearer than the food";
  Destroy(key);
  const Vector2 toRoad = Drive(2, 30);
  EXPECT_GT(toRoad.x, 10.0f) << "on to the road's start, past the food";
  // The food lies level with the head and would give almost no y. Only a pull towards the road's
  // start at z = 10 moves the pointer this far up.
  EXPECT_LT(toRoad.y, -10.0f);
}

TEST_F(AutopilotCourse, HoldsTheRoadsCentreLine) {
  GameObject& road = GameObject::Create("Road");
  auto& spline = road.AddComponent<SplineComputer>();
  spline.points = {{0, 0, 0}, {0, 0, 200}};
  // The wallet is edible and lies to the left, so in the centred pass a bot drawn to it would push
  // the stick left and miss the one pixel tolerance.
  AddFood({{-6, 0, 1}, "2"});  // nothing on the road is worth leaving the middle for
  auto& follower = snake->AddComponent<SplineFollower>();
  for (float offset : {1.0f, -1.0f, 0.0f}) {
    follower.motionOffset = {offset, 0};
    follower.SetSpline(&spline);
    const Vector2 stick = Drive(30);
    const float expected = offset > 0 ? -1.0f : offset < 0 ? 1.0f : 0.0f;  // back toward the middle
    if (expected != 0) {
      EXPECT_GT(stick.x * expected, 10.0f) << offset;
    } else {
      EXPECT_NEAR(stick.x, 0.0f, 1.0f) << "centred: no sideways push";
    }
  }
}

TEST(Autopilot, TapsAsFastAsItCanInTheShootout) {
  Engine engine(StrictEngineConfig(kClockSeed));
  // A snake without a joystick is what sets this apart from the empty scene above, where taps come
  // at kTapInterval instead of kShotTapInterval.
  GameObject& snake = GameObject::Create("Snake");  // parked at the finish, no joystick
  snake.SetLayer("Snake");
  snake.AddComponent<Rigidbody>().isKinematic = true;
  Autopilot bot(1);
  int downs = 0;
  for (long long frame = 0; frame < 60; ++frame) {
    const FrameInput in = bot.Next(frame, FrameInput{});
    downs += in.pointerWentDown;
    engine.Frame(1.0f / 60.0f, in);
  }
  EXPECT_EQ(downs, 60 / Autopilot::kShotTapInterval);
}

// A slower hand for measuring how steadily a player must tap: the taps come at the pace
// asked for, and never faster than a press and a release allow.
TEST(Autopilot, TapsAtTheShootoutPaceItIsGiven) {
  struct Case {
    int asked, used, downsIn60Frames;
  };
  for (const Case c : {Case{16, 16, 4}, Case{12, 12, 5}, Case{3, 3, 20}, Case{1, 2, 30}}) {
    Engine engine(StrictEngineConfig(kClockSeed));
    GameObject& snake = GameObject::Create("Snake");
    snake.SetLayer("Snake");
    snake.AddComponent<Rigidbody>().isKinematic = true;
    Autopilot bot(1);
    bot.SetShotTapInterval(c.asked);
    EXPECT_EQ(bot.ShotTapInterval(), c.used);
    int downs = 0;
    for (long long frame = 0; frame < 60; ++frame) {
      const FrameInput in = bot.Next(frame, FrameInput{});
      downs += in.pointerWentDown;
      engine.Frame(1.0f / 60.0f, in);
    }
    EXPECT_EQ(downs, c.downsIn60Frames) << "asked for a tap every " << c.asked << " frames";
  }
}

TEST_F(AutopilotCourse, KeepsItsChoiceUntilAnotherWalletIsClearlyNearer) {
  AddFood({{3, 0, 0}, "2"});
  EXPECT_GT(Drive(30).x, 10.0f);
  // At 2.5 against 3 the new wallet is nearer, yet the stick must stay to the right. Without such
  // a margin the bot could swing between two wallets at nearly equal distance.
  AddFood({{-2.5f, 0, 0}, "2"});  // a little nearer: not worth turning round for
  EXPECT_GT(Drive(5, 30).x, 10.0f);
  AddFood({{-1, 0, 0}, "2"});  // clearly nearer
  EXPECT_LT(Drive(5, 35).x, -10.0f);
}

// A head of a wallet's size sent up the gap between a turned bigger wallet and the stage's
// right edge: the way leads up the gap, and the stick must hold up it. Judging the run by
// the wallet's reach toward the head's centre read the wallet's side as touching the head
// there, so the bot turned back and forth at the edge until the level's time ran out.
TEST_F(AutopilotCourse, KeepsUpTheGapBesideATurnedWalletAtTheStagesEdge) {
  constexpr float kWalletScale = 1.72f;  // the largest wallets', which the head shares
  AddFloor(19, 18, 50);
  auto& mouth = snake->AddComponent<BoxCollider>();
  mouth.size = Vector3{1.2f, 0.6f, 1.0f} * kWalletScale;
  AddKey(36.5f);
  // A row of bigger wallets across the stage, too close for the head to pass between
  // them: the one way up is the gap between the last of them and the edge.
  for (float x : {6.18f, 3.98f, 1.78f, -0.42f, -2.62f, -4.82f, -7.02f})
    AddWallet({x, 0, 26.29f}, 273, kWalletScale, "128");

  snake->transform.SetPosition({8.3f, 0, 26.8f});  // the head's centre as near the edge as it goes
  const Vector2 stick = Drive(30);
  EXPECT_LT(stick.y, -10.0f) << "up the gap, toward the key";
  EXPECT_LT(std::abs(stick.x), -stick.y) << "along the edge, not into the wallet or the rim";
}

// A head at the stage's right edge below a row of bigger wallets whose last one, turned,
// leaves the edge a gap narrower than the margin the way's search keeps: the way to the key
// is round the row's far end, where the gap is one cell wide. A search widened to take in
// the head's own cell had a row of cells beyond the edge, where the head's centre never
// goes; the way ran up that row past the wallet, the heading's check refused it, and the
// head stayed at the edge until the level's time ran out.
TEST_F(AutopilotCourse, TakesNoWayAlongCellsBeyondTheStagesEdge) {
  constexpr float kWalletScale = 1.72f;
  AddFloor(17, 16, 46);
  auto& mouth = snake->AddComponent<BoxCollider>();
  mouth.size = {1.92f, 0.96f, 1.6f};  // a head of 2048
  AddKey(32.5f);
  struct Placed {
    float x, turn;
  } row[] = {{5.01f, 342}, {2.81f, 90}, {0.61f, 90}, {-1.59f, 90}, {-3.79f, 90}, {-5.14f, 90}};
  for (const Placed& p : row) AddWallet({p.x, 0, 15}, p.turn, kWalletScale, "16384");
  snake->transform.SetPosition({7.3f, 0, 13.2f});  // the head's centre as near the edge as it goes
  const Vector2 stick = Drive(30);
  EXPECT_LT(stick.x, -10.0f) << "toward the row's far end, the one way to the key";
}

// With nothing to eat and the key not yet shown, the head roams up the stage. Above it a
// row of bigger wallets leaves one gap, at the stage's left edge, that the heading's own
// check lets the head through,
// but that the way's search closes: beyond it the head would stand in a pocket from which,
// once the key showed, no way found led out, and it waited there until the level's time
// ran out. The head keeps to the ground the search reaches instead.
TEST_F(AutopilotCourse, RoamsOnlyWhereItsWaySearchLeadsBackFrom) {
  AddFloor(10, 18, 30);
  snake->AddComponent<BoxCollider>().size = {1.2f, 0.6f, 1.0f};
  // Wallets 2.064 wide: 2 apart they overlap. The first ends at x = -7.4, 0.9 from the line
  // the head's centre keeps to at the edge (-8.3): the head, 1.2 wide, passes up there.
  for (float x : {-6.368f, -4.368f, -2.368f, -0.368f, 1.632f, 3.632f, 5.632f, 7.632f})
    AddWallet({x, 0, 5}, 0, 1.72f, "128");
  // The head goes where the stick points, 4 units a second, as far as the stage's margin.
  snake->transform.SetPosition({-8.3f, 0, 0.5f});
  float highest = 0.5f;
  for (long long frame = 0; frame < 600; ++frame) {
    const FrameInput input = bot.Next(frame, FrameInput{});
    engine->Frame(1.0f / 60.0f, input);
    if (!joystick->Dragging()) continue;
    const Vector2 stick = input.pointerPosition - joystick->BaseScreenPosition();
    if (glm::length(stick) < 1.0f) continue;
    const Vector2 d = stick / glm::length(stick);
    Vector3 at = snake->transform.Position() + Vector3{d.x, 0, -d.y} * (4.0f / 60.0f);
    at.x = std::clamp(at.x, -8.3f, 8.3f);
    at.z = std::clamp(at.z, -4.3f, 24.3f);
    snake->transform.SetPosition(at);
    highest = std::max(highest, at.z);
  }
  EXPECT_LT(highest, 4.0f) << "the head went up the gap; it stands at " << snake->transform.Position().x << ", "
                           << snake->transform.Position().z;
}

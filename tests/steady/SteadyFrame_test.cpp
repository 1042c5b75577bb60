// A real level played by the autopilot: a frame in which nothing is created (no object, no
// tween) allocates nothing on the heap. This binary counts every call of
// the global operator new, so the check cannot be dodged by any layer of the game.
#include "bot/Autopilot.h"
#include "platform/core/GameObject.h"
#include "platform/core/ObjectPool.h"
#include "platform/core/World.h"
#include "platform/engine/Engine.h"
#include "platform/motion/Physics.h"
#include "platform/motion/Tween.h"
#include "platform/services/Audio.h"
#include "snake/Snake.h"
#include "snake/SnakePartEntity.h"
#include "ui/InGameUI.h"
#include "util/Utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>

namespace {
std::atomic<unsigned long long> g_allocations{0};
}

// These are the allocator: memory from this operator new goes back through free().
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop

namespace {

constexpr float kFrame = 1.0f / 60.0f;

EngineConfig Config(std::uint64_t seed) {
  EngineConfig c;
  c.inMemoryServices = true;
  c.echoLogToStderr = false;
  c.seedGiven = true;
  c.seed = seed;
  return c;
}

long long Created() { return engine_internal::S().nextCreationIndex; }

int FoodOnStage(const Engine& engine) {
  const int foodLayer = engine.Project().LayerIndex("SnakeFood");
  int food = 0;
  for (BoxCollider* c : FindObjectsOfType<BoxCollider>())
    if (c->gameObject.layer == foodLayer) ++food;
  return food;
}

// From the start menu into the first level, until the snake is under way and a second
// more; returns the next frame, or -1 when the autopilot never got there.
long long PlayUntilUnderWay(Engine& engine, Autopilot& bot) {
  engine.LoadSceneNow("StartMenuScene");
  long long frame = 0;
  for (; frame < 1200 && FoodOnStage(engine) < 10; ++frame) engine.Frame(kFrame, bot.Next(frame, FrameInput{}));
  if (frame >= 1200) return -1;
  auto head = [] {
    Snake* snake = FindObjectOfType<Snake>();
    return snake && !snake->SnakeParts().empty() ? snake->GetMainPart().transform.Position() : Vector3(0);
  };
  const Vector3 start = head();
  for (; frame < 2400 && glm::distance(head(), start) < 5; ++frame) engine.Frame(kFrame, bot.Next(frame, FrameInput{}));
  if (frame >= 2400) return -1;
  const long long underWay = frame;
  for (; frame < underWay + 60; ++frame) engine.Frame(kFrame, bot.Next(frame, FrameInput{}));
  return frame;
}

TEST(SteadyFrame, APlayedLevelAllocatesNothingInFramesThatCreateNothing) {
  Engine engine(Config(9));
  Autopilot bot(10);
  engine.LoadSceneNow("StartMenuScene");
  long long frame = 0;
  // From the start menu into the first level, and a second there for the first eats.
  for (; frame < 1200 && FoodOnStage(engine) < 10; ++frame) engine.Frame(kFrame, bot.Next(frame, FrameInput{}));
  ASSERT_LT(frame, 1200) << "the autopilot never reached a level";
  // On until the snake is under way (the menu is left) and a second more for the first eats.
  auto head = [] {
    Snake* snake = FindObjectOfType<Snake>();
    return snake && !snake->SnakeParts().empty() ? snake->GetMainPart().transform.Position() : Vector3(0);
  };
  const Vector3 start = head();
  for (; frame < 2400 && glm::distance(head(), start) < 5; ++frame) engine.Frame(kFrame, bot.Next(frame, FrameInput{}));
  ASSERT_LT(frame, 2400) << "the snake never got under way";
  const long long underWay = frame;
  for (; frame < underWay + 60; ++frame) engine.Frame(kFrame, bot.Next(frame, FrameInput{}));

  int steadyFrames = 0, eventFrames = 0;
  std::ostringstream offenders;
  int offending = 0;
  for (const long long end = frame + 900; frame < end; ++frame) {
    const FrameInput input = bot.Next(frame, FrameInput{});
    const long long created = Created();
    const long long tweens = engine.Tweens().MadeCount();
    const unsigned long long before = g_allocations.load();
    engine.Frame(kFrame, input);
    const unsigned long long allocations = g_allocations.load() - before;
    if (Created() != created || engine.Tweens().MadeCount() != tweens) {
      ++eventFrames;
      continue;
    }
    ++steadyFrames;
    if (allocations && ++offending <= 5) offenders << " frame " << frame << ": " << allocations << ";";
  }
  // Enough play to mean something: most frames are steady, some eat or merge.
  EXPECT_GT(steadyFrames, 600);
  EXPECT_GT(eventFrames, 0) << "the autopilot ate nothing; the run checks too little";
  EXPECT_EQ(offending, 0) << offending << " steady frames allocated (first ones:" << offenders.str() << ")";
}

// The progress bar is eased by a fresh tween whenever the head gets further along, in
// frames that make no objects: the tween's record and callbacks take no memory of their own.
TEST(SteadyFrame, EasingTheProgressBarAllocatesNothing) {
  Engine engine(Config(9));
  Autopilot bot(10);
  ASSERT_GE(PlayUntilUnderWay(engine, bot), 0) << "the autopilot never got under way";
  InGameUI* ui = FindObjectOfType<InGameUI>();
  ASSERT_NE(ui, nullptr);
  ui->SetProgressBarValue(0.25f);  // the tween pool has room from here on
  const unsigned long long before = g_allocations.load();
  ui->SetProgressBarValue(0.5f);
  ui->SetProgressBarValue(0.75f);
  EXPECT_EQ(g_allocations.load() - before, 0u);
}

// What a merge and a pick-up do in a frame that makes no object: a part slides onto its
// partner while the partner moves, and sounds start, stop and end. Once the tween pool and
// the voice list have room, none of it takes a heap block.
TEST(SteadyFrame, ASlideOntoAMovingPartAndSoundsAllocateNothing) {
  Engine engine(Config(3));
  auto clip = std::make_shared<AudioClip>();
  clip->name = "blip";
  clip->sampleRate = 100;
  clip->samples.assign(5, 0.0f);  // ends after 3 frames
  AudioClip::Register(clip);
  GameObject& part = GameObject::Create("Part");
  GameObject& partner = GameObject::Create("Partner");
  partner.transform.SetPosition({0, 0, 4});
  AudioSource& sound = part.AddComponent<AudioSource>();
  sound.clip = "blip";
  AudioSource& other = partner.AddComponent<AudioSource>();
  other.clip = "blip";
  Utils::MoveToDynamic(part.transform, partner.transform, 0.1f);  // the pool has a slot from here on
  engine.RunFrames(10, kFrame);

  const unsigned long long before = g_allocations.load();
  Tween slide = Utils::MoveToDynamic(part.transform, partner.transform, 0.2f);
  for (int frame = 0; frame < 15; ++frame) {
    partner.transform.SetPosition({0, 0, 4 + 0.25f * static_cast<float>(frame)});
    if (frame % 4 == 0) sound.Play();
    if (frame % 4 == 1) other.Play();
    if (frame % 4 == 2) sound.Stop();
    engine.Frame(kFrame);
  }
  EXPECT_EQ(g_allocations.load() - before, 0u);
  EXPECT_FALSE(slide.IsActive());
  EXPECT_EQ(part.transform.Position(), Vector3(0, 0, 4 + 0.25f * 11)) << "it ended on its partner (frame 11)";
}

class Host : public Component {};

Routine Beat(int* beats) {
  co_await WaitForSeconds{0.05f};
  co_await NextFrame{};
  co_await WaitForFixedUpdate{};
  ++*beats;
}

// An eat or a merge starts routines (a slide, a delay, an effect's wait) in a frame that may
// make nothing else: once the engine has run as many at once before, a start takes no heap
// block, and neither does a stop or an end.
TEST(SteadyFrame, StartingAndEndingRoutinesAllocatesNothing) {
  Engine engine(Config(3));
  Host& host = GameObject::Create("Host").AddComponent<Host>();
  Host& other = GameObject::Create("Other").AddComponent<Host>();
  int beats = 0;
  for (int i = 0; i < 8; ++i) host.StartRoutine(Beat(&beats));
  engine.RunFrames(10, kFrame);
  ASSERT_EQ(beats, 8);

  const unsigned long long before = g_allocations.load();
  for (int frame = 0; frame < 12; ++frame) {
    RoutineHandle a = host.StartRoutine(Beat(&beats));
    RoutineHandle b = other.StartRoutine(Beat(&beats));
    if (frame % 3 == 0) b.Stop();
    engine.Frame(kFrame);
  }
  engine.RunFrames(10, kFrame);
  // Sanitizer builds take each routine's frame from the heap (see ObjectPoolsInUse): then the
  // 24 frames are the only blocks.
  EXPECT_EQ(g_allocations.load() - before, engine_detail::ObjectPoolsInUse() ? 0u : 24u);
  EXPECT_EQ(beats, 8 + 12 + 8);
}

}  // namespace

#include "ui/GameFeedback.h"

#include "flow/GameSounds.h"
#include "platform/base/Context.h"
#include "platform/base/Random.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/motion/Tween.h"
#include "platform/render/Render.h"
#include "platform/ui/UI.h"
#include "ui/InGameUI.h"
#include "ui/UIcontroller.h"
#include "util/GameEvents.h"

#include <cmath>
#include <string>

namespace {
// The current engine's: a merge in a new run starts a cascade of its own.
struct Cascade {
  double lastMerge = -1e9;
  int length = 0;
};
Cascade& C() { return ContextSlot<Cascade>(); }
}  // namespace

int GameFeedback::CascadeLength() { return C().length; }

void GameFeedback::HearGameplay() {
  namespace e = game_events;
  GameEvent<e::FoodEaten>::Listen([](const e::FoodEaten& eaten) { FoodEaten(eaten.digit, eaten.where); });
  GameEvent<e::Merged>::Listen([](const e::Merged&) { Merged(); });
  GameEvent<e::SnakeDied>::Listen([](const e::SnakeDied&) { SnakeDied(); });
  GameEvent<e::RobberHit>::Listen([](const e::RobberHit& hit) { RobberHit(hit.lost, hit.where); });
  GameEvent<e::KeyTaken>::Listen([](const e::KeyTaken&) { KeyTaken(); });
  GameEvent<e::DiamondTaken>::Listen([](const e::DiamondTaken& taken) { DiamondTaken(taken.where); });
  GameEvent<e::TailTaken>::Listen([](const e::TailTaken& taken) { TailTaken(taken.parts); });
  GameEvent<e::FinishReached>::Listen([](const e::FinishReached& reached) { FinishReached(reached.where); });
  GameEvent<e::LevelStarted>::Listen([](const e::LevelStarted&) { LevelStarted(); });
  GameEvent<e::GateOpened>::Listen([](const e::GateOpened&) { GateOpened(); });
  GameEvent<e::LevelWon>::Listen([](const e::LevelWon&) { LevelWon(); });
  GameEvent<e::LevelFailed>::Listen([](const e::LevelFailed&) { LevelFailed(); });
}

void GameFeedback::Float(const std::string& line, Vector3 where, Color colour, float rise) {
  GameObject& floater = Instantiate(Prefab::FromTemplate("FloatingNumber"), where, Quaternion{1, 0, 0, 0});
  Ref<Text> text(floater.GetComponentInChildren<Text>());
  if (text) {
    text->text = line;
    text->color = colour;
  }
  Tweens::Move(floater.transform, where + Vector3{0, rise, 0}, 0.7f);
  if (text)
    Tweens::To([text] { return text->color.a; }, [text](float a) { text->color.a = a; }, 0.0f, 0.7f).SetTarget(*text);
  Destroy(floater, 0.75f);
}

void GameFeedback::FoodEaten(int digit, Vector3 where) {
  GameSounds::Play("Eat");
  // A "+N" that rises from the eaten wallet and fades: the player sees what was gained
  // where the eye already is.
  // Beside the eaten wallet, not over it: the head that ate it stands there, and "+2" on
  // its "16" would read as one number.
  Float("+" + std::to_string(digit), where + Vector3{1.6f, 1.2f, 0}, Color{1, 0.882f, 0.302f, 1});
}

// Every hit's damage beside the robber, below its health bar (which would hide it): the
// player reads how many more it takes.
void GameFeedback::RobberHit(float lost, Vector3 where) {
  Float("-" + std::to_string(static_cast<long long>(std::lround(lost))), where + Vector3{1.1f, -1.2f, 0},
        Color{1, 0.3f, 0.3f, 1}, 0.6f);
}

void GameFeedback::Merged() {
  Cascade& c = C();
  const double now = Time::TimeSinceStart();
  const bool chained = now - c.lastMerge <= kCascadeGap;
  c.length = chained ? c.length + 1 : 1;
  c.lastMerge = now;
  GameSounds::PlayMerge(c.length - 1);
  if (c.length == kPerfectCascade && UIcontroller::InstanceOrNull()) UIcontroller::Instance().InGameUI().CallPerfect();
}

void GameFeedback::SnakeDied() {
  GameSounds::Play("Death");
  // A short shake of the view: the hit is felt, and it ends where the view was.
  if (Camera* camera = Camera::Main()) Tweens::ShakePosition(camera->transform, 0.35f, 0.35f, 14, 90, false, true);
}

void GameFeedback::KeyTaken() { GameSounds::Play("Key"); }

// The sparks draw from the shared generator; set aside, they leave play's draws (the food
// of the levels to come) as they would have been without them.
void GameFeedback::Burst(const char* effect, Vector3 where) {
  RandomAside aside;
  GameObject& burst = Instantiate(Prefab::FromTemplate(effect), where, Quaternion{1, 0, 0, 0});
  if (auto* particles = burst.GetComponent<ParticleSystem>()) particles->Play();
  Destroy(burst, 2.0f);
}

void GameFeedback::DiamondTaken(Vector3 where) {
  GameSounds::Play("Diamond");
  if (UIcontroller* ui = UIcontroller::InstanceOrNull()) ui->InGameUI().FlyDiamond(where);
}

// The body the player built does not just vanish: each part goes in a sparkle.
void GameFeedback::TailTaken(const std::vector<Vector3>& parts) {
  GameSounds::Play("TailTaken");
  for (const Vector3& at : parts) Burst("AppendVfx", at + Vector3{0, 0.5f, 0});
}

void GameFeedback::FinishReached(Vector3 where) {
  GameSounds::Play("Finish");
  Burst("GrowUpVfx", where + Vector3{0, 0.8f, 0});
}

void GameFeedback::LevelStarted() {
  GameSounds::Play("LevelStart");
  if (UIcontroller* ui = UIcontroller::InstanceOrNull()) ui->InGameUI().PunchLevelPill();
}
void GameFeedback::GateOpened() { GameSounds::Play("Gate"); }
void GameFeedback::LevelWon() { GameSounds::Play("Win"); }
void GameFeedback::LevelFailed() { GameSounds::Play("Fail"); }

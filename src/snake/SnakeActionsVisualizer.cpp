// Chain feedback. Effects are spawned loose at the scene's top level so that they stay
// where the action happened while the chain moves on.
#include "snake/SnakeActionsVisualizer.h"

#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/render/Render.h"
#include "platform/motion/Tween.h"
#include "snake/SnakePartEntity.h"

// Strength is half the scale read at call time, so a part at scale 2 is punched by 1. The chain
// waves start one every 0.1 s, so neighbouring 0.2 s punches overlap.
void SnakeActionsVisualizer::PunchScale(Transform& tr) { Tweens::PunchScale(tr, tr.LocalScale() * 0.5f, 0.2f, 0, 0); }

static void Burst(const Prefab& effect, Vector3 position, Vector3 scale, const char* field) {
  if (!effect) throw MissingReferenceError(std::string("SnakeActionsVisualizer: field '") + field +
                                           "' is not set; give it an effect template");
  GameObject& copy = Instantiate(effect, position, Quaternion{1, 0, 0, 0});
  // Replaces the template's own scale, so the size follows the part alone.
  copy.transform.SetLocalScale(scale);
  if (auto* particles = copy.GetComponent<ParticleSystem>()) particles->Play();
  // Removes the copy after two seconds, even if it has no ParticleSystem to play.
  Destroy(copy, 2.0f);
}

void SnakeActionsVisualizer::ApplyVfxOnGrowUp(SnakePartEntity& part) {
  // Placed at the digit label; a part at scale 2 gives a burst at 1.5.
  Burst(_growUpVfx, part.GetDigitCanvasTransform().Position(), part.transform.LocalScale() * 0.75f, "_growUpVfx");
}

void SnakeActionsVisualizer::ApplyVfxOnAppendPart(SnakePartEntity& part) {
  Burst(_AppentVfx, part.transform.Position(), part.transform.LocalScale() / 2.5f, "_AppentVfx");
}

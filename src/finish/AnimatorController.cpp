/*
 * Turns an animation value into its state name and has the animator play that state.
 */
#include "finish/AnimatorController.h"

#include "platform/core/Registry.h"
#include "platform/render/Render.h"

REGISTER_COMPONENT(AnimatorController);

const char* AnimatorController::NameOf(Animations anim) {
  // Indexed by the enum's value, so both orders must match.
  static constexpr const char* kNames[] = {"Walk", "Punch", "Idle", "Dance"};
  return kNames[static_cast<int>(anim)];
}

void AnimatorController::Play(Animations anim) { _anim->Play(NameOf(anim)); }

void AnimatorController::Fields(FieldVisitor& v) { v("_anim", _anim); }

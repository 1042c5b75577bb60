/*
 * Uses the animation value as an index into a name table and has the animator play the state of
 * that name.
 */
#include "finish/AnimatorController.h"

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/render/Render.h"

const char* AnimatorController::NameOf(Animations anim) {
  // The order must follow the enum's values, Walk = 0 to Dance = 3.
  static constexpr const char* kNames[] = {"Walk", "Punch", "Idle", "Dance"};
  return kNames[static_cast<int>(anim)];
}

void AnimatorController::Play(Animations anim) { _anim->Play(NameOf(anim)); }

void AnimatorController::Fields(FieldVisitor& v) { v("_anim", _anim); }

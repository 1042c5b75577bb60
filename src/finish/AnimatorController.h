// The robber's link to its animator: plays the named states of the model's base layer.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

class Animator;

class AnimatorController : public Component {
 public:
  /// The state names of the base layer; the state played is the one named like the value.
  enum class Animations { Walk = 0, Punch = 1, Idle = 2, Dance = 3 };
  static const char* NameOf(Animations anim);

  /// The animator plays the state named after `anim` from its start.
  void Play(Animations anim);

  void Fields(FieldVisitor& v) override;

 private:
  Ref<Animator> _anim;  // set in the template
};

using Animations = AnimatorController::Animations;

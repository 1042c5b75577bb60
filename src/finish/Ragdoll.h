// A short-lived body: removes its own object 3 s after its first frame. Templates put it
// where a throwaway body must not pile up in the scene (a coin that missed its robber).
#pragma once

#include "platform/core/Component.h"

class Ragdoll : public Component {
 public:
  void Start() override;
};

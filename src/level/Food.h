// Marks a food wallet. A food wallet removes any other food wallet that comes to overlap
// it, so freshly spawned food never lies in a heap.
#pragma once

#include "platform/core/Component.h"

class Food : public Component {
 public:
  void OnTriggerEnter(BoxCollider& other) override;
};

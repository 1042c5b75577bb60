// Removes its object a set time after it was created: one-shot effects that nobody else
// keeps track of (a diamond's sparkle outlives the diamond).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

class DestroyAfter : public Component {
 public:
  void Awake() override;
  void Fields(FieldVisitor& v) override { v("_seconds", _seconds); }

 private:
  float _seconds = 2;  // seconds of scaled time
};

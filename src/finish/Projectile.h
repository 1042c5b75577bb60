// The snake's shot at the finish: a coin pushed off by an impulse. It carries only the
// damage; the robber it strikes applies it and removes the coin.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

class Projectile : public Component {
 public:
  /// Hit points taken from the robber this projectile strikes.
  float Damage() const { return _damage; }
  void SetDamage(float damage) { _damage = damage; }

  void Fields(FieldVisitor& v) override;

 private:
  float _damage = 2;
};

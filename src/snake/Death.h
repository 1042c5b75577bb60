// The death sequence shared by a deadly wallet and a robber that reaches the snake:
// haptics, the death effect, the chain hidden, the carried digit cleared, and after a
// pause the level's failure.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/Routine.h"

class ParticleSystem;
class Snake;

class Death : public Component {
 public:
  /// Starts DeathFailCour(waitSec) on this component.
  void DeathFail(float waitSec);
  /// The routine; calls GameMonitor::Fail after `waitSec` seconds of scaled time.
  Routine DeathFailCour(float waitSec);

  void Awake() override;
  void Fields(FieldVisitor& v) override;

 private:
  Ref<ParticleSystem> _deathVfx;  // inside the snake's hierarchy until the death detaches it
  Ref<Snake> _snake;
};

// The level's timer: shows the gate's key once the level has run for a set time (8 s on the
// first level, 1 s in debug). The one level-scene service, reached through Instance().
#pragma once

#include "platform/core/Component.h"
#include "platform/core/SceneSingleton.h"
#include "platform/core/Fields.h"

class Gate;
class SnakePartEntity;

class LevelLoop : public Component, public SceneSingleton<LevelLoop, SingletonRule::NewestWins> {
 public:
  /// The level loop of the running level; throws MissingReferenceError when there is none.
  static constexpr const char* kMissingInstanceMessage =
      "LevelLoop::Instance: no level loop is loaded; every level scene needs one";

  /// Called by the head each time it grows; the key does not depend on the head.
  void CheckIfGateReady(SnakePartEntity& mainPart);
  /// Shows the key, once per level.
  void SpawnKey();

  float TimerThreshhold() const { return _timerThreshhold; }
  float Timer() const { return _timer; }
  bool ConditionReached() const { return _conditionReached; }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void Fields(FieldVisitor& v) override;

 private:
  Ref<Gate> _gate;
  float _timerThreshhold = 20;  // seconds of scaled time
  bool _DEBUG = false;
  bool _conditionReached = false;
  float _timer = 0;             // seconds of scaled time
};

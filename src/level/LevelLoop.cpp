// Level timer. The newest level loop takes Instance: while one level replaces another both
// exist for a frame, and the incoming level is the one that counts.
#include "level/LevelLoop.h"

#include "level/Gate.h"
#include "persistence/PrefsWrapper.h"
#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/core/Time.h"

void LevelLoop::Fields(FieldVisitor& v) {
  v("_gate", _gate);
  v("_timerThreshhold", _timerThreshhold);
  v("_DEBUG", _DEBUG);
  v("_conditionReached", _conditionReached);
  v("_timer", _timer);
}

void LevelLoop::Awake() {
  ClaimInstance();
  if (_DEBUG)
    _timerThreshhold = 1;
  else if (PrefsWrapper::Level() == 1)
    _timerThreshhold = 8;
}

void LevelLoop::OnDestroy() {
  ReleaseInstance();
}

void LevelLoop::CheckIfGateReady(SnakePartEntity& mainPart) { (void)mainPart; }

void LevelLoop::Update() {
  if (_timer >= _timerThreshhold) SpawnKey();
  _timer += Time::DeltaTime();
}

void LevelLoop::SpawnKey() {
  if (_conditionReached) return;
  _gate->SetKeyActive(true);
  _conditionReached = true;
}

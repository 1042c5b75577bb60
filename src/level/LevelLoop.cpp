// Level timer. The newest level loop takes Instance: while one level replaces another both
// exist for a frame, and the incoming level is the one that counts.
#include "level/LevelLoop.h"

#include "level/Gate.h"
#include "persistence/PrefsWrapper.h"
#include "platform/core/GameObject.h"
#include "platform/core/Registry.h"
#include "platform/core/Time.h"

REGISTER_COMPONENT(LevelLoop);

Ref<LevelLoop> LevelLoop::_instance;

LevelLoop& LevelLoop::Instance() {
  if (!_instance)
    throw MissingReferenceError("LevelLoop::Instance: no level loop is loaded; every level scene needs one");
  return *_instance;
}

void LevelLoop::Fields(FieldVisitor& v) {
  v("_gate", _gate);
  v("_timerThreshhold", _timerThreshhold);
  v("_DEBUG", _DEBUG);
  v("_conditionReached", _conditionReached);
  v("_timer", _timer);
}

void LevelLoop::Awake() {
  _instance = Ref<LevelLoop>(this);
  if (_DEBUG)
    _timerThreshhold = 1;
  else if (PrefsWrapper::Level() == 1)
    _timerThreshhold = 8;
}

void LevelLoop::OnDestroy() {
  if (_instance == this) _instance.Reset();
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

// Delayed callbacks as routines. Only values and handles go into the routine frames: the
// component may be gone by the time they resume, in which case the engine ends them.
#include "util/ClassDelay.h"

#include "platform/core/GameObject.h"

#include <utility>

RoutineHandle ClassDelay::DelayFramesCallBack(Component& behavior, int delayFrames, CallBack callBack) {
  return behavior.StartRoutine(DelayFrames(Ref<GameObject>(behavior.gameObject), delayFrames, std::move(callBack)));
}

RoutineHandle ClassDelay::DelaySecondCallBack(Component& behavior, float delaySecond, CallBack callBack) {
  return behavior.StartRoutine(DelaySeconds(Ref<GameObject>(behavior.gameObject), delaySecond, std::move(callBack)));
}

Routine ClassDelay::DelayFrames(Ref<GameObject> owner, int delayFrames, CallBack callBack) {
  for (int i = 0; i < delayFrames; ++i) co_await WaitForFixedUpdate{};
  if (owner && callBack) callBack();
}

Routine ClassDelay::DelaySeconds(Ref<GameObject> owner, float delaySecond, CallBack callBack) {
  co_await WaitForSeconds{delaySecond};
  if (owner && callBack) callBack();
}

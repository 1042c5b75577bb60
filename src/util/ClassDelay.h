// Runs a callback later, as a routine on a component the caller names: after a number of
// physics steps or after seconds of scaled time. The routine, and so the callback, ends
// with that component.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

#include <functional>

class ClassDelay {
 public:
  using CallBack = std::function<void()>;

  /// Calls `callBack` after `delayFrames` physics steps (not rendered frames). With 0 or
  /// less it calls back at once, from within this call. Nothing is called if the
  /// component goes first, or if `callBack` is empty.
  static RoutineHandle DelayFramesCallBack(Component& behavior, int delayFrames, CallBack callBack);
  /// Calls `callBack` after `delaySecond` seconds of scaled time (the wait stops while
  /// the game is paused). Nothing is called if the component goes first.
  static RoutineHandle DelaySecondCallBack(Component& behavior, float delaySecond, CallBack callBack);

 private:
  static Routine DelayFrames(Ref<GameObject> owner, int delayFrames, CallBack callBack);
  static Routine DelaySeconds(Ref<GameObject> owner, float delaySecond, CallBack callBack);
};

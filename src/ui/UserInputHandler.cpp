/*
 * Polls the primary button each frame and turns presses into Mediator commands. Single taps are
 * judged on release and double taps on press, independently of each other, so a quick double tap
 * publishes its single clicks as well.
 */
#include "ui/UserInputHandler.h"

#include "platform/core/Input.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "util/DoubleClickCommand.h"
#include "util/Mediator.h"
#include "util/SingleClickCommand.h"

void UserInputHandler::Fields(FieldVisitor& v) {
  v("_timer", _timer);
  v("_elapsedTime", _elapsedTime);
  v("_thresholdOneTap", _thresholdOneTap);
  v("_thresholdDoubleTap", _thresholdDoubleTap);
  v("_clicked", _clicked);
  v("_clickTime", _clickTime);
}

void UserInputHandler::Update() {
  TapCheck();
  DoubleTapCheck();
}

void UserInputHandler::TapCheck() {
  if (Input::GetMouseButtonDown(0)) _timer = 0;
  // Scaled time: while paused every press counts as short.
  if (Input::GetMouseButton(0)) _timer += Time::DeltaTime();
  if (Input::GetMouseButtonUp(0)) _elapsedTime = _timer;
  // A press held 0.1 s passes the 0.15 limit; one held 0.3 s fails and is simply overwritten by
  // the next release.
  if (_elapsedTime <= _thresholdOneTap) {
    SingleClickCommand command;
    Mediator::Publish<SingleClickCommand>(command);
    // Infinity fails the test above, so one release publishes once and not again every frame.
    _elapsedTime = std::numeric_limits<float>::infinity();
  }
}

void UserInputHandler::DoubleTapCheck() {
  const float now = static_cast<float>(Time::TimeSinceStart());
  if (Input::GetMouseButtonDown(0)) {
    _clicked += 1;
    if (_clicked == 1) _clickTime = now;
  }
  // The gap runs from the first press: presses at 2.0 s and 2.3 s make a double tap.
  if (_clicked > 1 && now - _clickTime < _thresholdDoubleTap) {
    _clicked = 0;
    _clickTime = 0;
    DoubleClickCommand command;
    Mediator::Publish<DoubleClickCommand>(command);
    return;
  }
  if (_clicked > 2 || now - _clickTime > _thresholdDoubleTap) _clicked = 0;
}

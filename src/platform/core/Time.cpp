// The Time facade over the engine clocks (ClockState, advanced by Engine::Frame).
#include "platform/core/Time.h"

#include "platform/core/World.h"

#include <cmath>
#include <stdexcept>
#include <string>


float Time::DeltaTime() { return Clock().inFixedStep ? Clock().fixedDeltaTime : Clock().deltaTime; }
float Time::UnscaledDeltaTime() { return Clock().unscaledDeltaTime; }
float Time::FixedDeltaTime() { return Clock().fixedDeltaTime; }
float Time::TimeScale() { return Clock().timeScale; }

void Time::SetTimeScale(float scale) {
  // The comparison is negated because NaN fails every comparison, so it is refused here together
  // with negative numbers; isfinite then catches infinity.
  if (!(scale >= 0) || !std::isfinite(scale))
    throw std::invalid_argument("Time scale must be a finite number of 0 or more, not " + std::to_string(scale));
  Clock().timeScale = scale;
}

double Time::TimeSinceStart() { return Clock().time; }
double Time::UnscaledTime() { return Clock().unscaledTime; }
// LoadNow copies the scaled clock into levelLoadTime just before it wakes the new objects, so this
// starts from 0 there and stands still at time scale 0.
double Time::TimeSinceLevelLoad() { return Clock().time - Clock().levelLoadTime; }
long long Time::FrameCount() { return Clock().frameCount; }
bool Time::InFixedStep() { return Clock().inFixedStep; }

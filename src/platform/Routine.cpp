// The routine scheduler: waits register the routine in one of two lists (physics step, or
// frame/seconds), and the frame resumes the ready ones. Lists are swapped with a scratch
// list, never rebuilt, so a resume allocates nothing once the lists have grown.
#include "platform/Routine.h"

#include "platform/Component.h"
#include "platform/EngineState.h"

#include <algorithm>

namespace {
// Scaled waits are compared with a little slack: a sum of float frame times lands a hair
// short of a whole second, and a wait of 1 s at 60 fps should take 60 frames, not 61.
constexpr double kDeadlineSlack = 1e-5;

void ReleaseIfIdle(RoutineState* s) {
  if (s->finished && !s->inWaitList) {
    std::shared_ptr<RoutineState> last = std::move(s->keepAlive);  // may free s
  }
}

inline void Resume(RoutineState* s) {
  Routine::Handle h = s->handle;
  s->resuming = true;
  h.resume();
  s->resuming = false;
  if (h.done() || s->stopRequested) {
    std::exception_ptr error = h.promise().error;
    Component* owner = s->owner;
    s->stopRequested = false;
    engine_internal::EndRoutine(s);
    if (error) engine_internal::Report(owner, "a routine", error);
  }
}

inline bool Ready(const RoutineState& s, long long serial) {
  if (s.waitSerial >= serial) return false;  // never in the frame (or step) it waited in
  const ClockState& clock = Clock();
  switch (s.kind) {
    case routine_detail::WaitKind::Frame:
    case routine_detail::WaitKind::FixedStep:
      return true;
    case routine_detail::WaitKind::Seconds:
      return clock.timeScale > 0 && clock.time + kDeadlineSlack >= s.deadline;
    case routine_detail::WaitKind::SecondsRealtime:
      return clock.unscaledTime + kDeadlineSlack >= s.deadline;
  }
  return false;
}
}  // namespace

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (_handle) _handle.destroy();
    _handle = other._handle;
    other._handle = {};
  }
  return *this;
}

Routine::~Routine() {
  if (_handle) _handle.destroy();  // never started
}

void routine_detail::Awaiter::await_suspend(std::coroutine_handle<>) noexcept {
  if (!state || !state->engine) return;  // not started by an engine: it never resumes
  Engine::State* st = state->engine;
  const ClockState& clock = Clock();
  state->kind = kind;
  state->waitSerial = st->frameSerial;
  switch (kind) {
    case WaitKind::Seconds:
      state->deadline = clock.time + seconds;
      break;
    case WaitKind::SecondsRealtime:
      state->deadline = clock.unscaledTime + seconds;
      break;
    default:
      state->deadline = 0;
  }
  state->inWaitList = true;
  // A physics-step wait made during a step's FixedUpdate still resumes in that step (after
  // FixedUpdate); one made elsewhere waits for the next step. The serial check does both:
  // steps compare against a serial of their own (see ResumeWaiters).
  if (kind == WaitKind::FixedStep) {
    state->waitSerial = 0;
    st->fixedWaiters.push_back(state);
  } else {
    st->frameWaiters.push_back(state);
  }
}

bool RoutineHandle::IsRunning() const { return _state && !_state->finished && _state->owner; }

void RoutineHandle::Stop() {
  if (_state) engine_internal::EndRoutine(_state.get());
}

namespace engine_internal {

void EndRoutine(RoutineState* s) {
  if (s->finished) return;
  if (Component* owner = s->owner) {
    auto& list = owner->routines;
    list.erase(std::remove(list.begin(), list.end(), s), list.end());
    s->owner = nullptr;
  }
  if (s->resuming) {
    s->stopRequested = true;  // its frame is on the stack right now: free it once it suspends
    return;
  }
  if (s->handle) s->handle.destroy();
  s->handle = {};
  s->finished = true;
  ReleaseIfIdle(s);
}

void EndRoutinesOf(Component& c) {
  while (!c.routines.empty()) EndRoutine(c.routines.back());
}

void ResumeWaiters(bool fixed) {
  Engine::State& st = S();
  std::vector<RoutineState*>& list = fixed ? st.fixedWaiters : st.frameWaiters;
  std::vector<RoutineState*>& batch = st.waiterScratch;
  batch.clear();
  batch.swap(list);  // waits made while resuming land in the (now empty) list
  // Physics-step waits carry serial 0 and are all due; frame waits must be older than
  // this frame.
  const long long serial = fixed ? 1 : st.frameSerial;
  for (size_t i = 0; i < batch.size(); ++i) {
    RoutineState* s = batch[i];
    if (s->finished) {
      s->inWaitList = false;
      ReleaseIfIdle(s);
      continue;
    }
    if (!Ready(*s, serial)) {
      list.push_back(s);
      continue;
    }
    s->inWaitList = false;
    Resume(s);
  }
  // Keep the bigger buffer as scratch for the next call.
  batch.clear();
}

void ReleaseAllRoutines() {
  Engine::State& st = S();
  for (auto* list : {&st.fixedWaiters, &st.frameWaiters}) {
    std::vector<RoutineState*> held;
    held.swap(*list);
    for (RoutineState* s : held) {
      EndRoutine(s);
      s->inWaitList = false;
      ReleaseIfIdle(s);
    }
  }
}

}  // namespace engine_internal

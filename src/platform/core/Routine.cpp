// The routine scheduler: a wait records itself in its own coroutine frame and appends the
// frame to one of two lists (physics step, or frame/seconds); the frame's walk resumes the
// ready ones and closes the gaps in place, so a resume allocates nothing and touches only
// the list and the frame it resumes.
#include "platform/core/Routine.h"

#include "platform/core/Component.h"
#include "platform/core/World.h"

#include <algorithm>

using routine_detail::Scheduler;
using routine_detail::WaitKind;
using routine_detail::WaitRecord;

namespace {
// Scaled waits are compared with a little slack: a sum of float frame times lands a hair
// short of a whole second, and a wait of 1 s at 60 fps should take 60 frames, not 61.
constexpr double kDeadlineSlack = 1e-5;

Routine::Handle HandleOf(WaitRecord* r) {
  return Routine::Handle::from_promise(*static_cast<Routine::promise_type*>(r));
}

std::vector<WaitRecord*>& ListOf(Scheduler& s, WaitKind kind) {
  return kind == WaitKind::FixedStep ? s.fixedWaiters : s.frameWaiters;
}

// Takes a waiting routine out of its list; the walk skips the empty slot.
void Unlist(WaitRecord& r) {
  if (r.slot < 0 || !r.scheduler) return;
  std::vector<WaitRecord*>& list = ListOf(*r.scheduler, r.kind);
  if (static_cast<size_t>(r.slot) < list.size() && list[static_cast<size_t>(r.slot)] == &r)
    list[static_cast<size_t>(r.slot)] = nullptr;
  r.slot = -1;
}

// The rare end of a resume: the body returned, threw, or was stopped while it ran.
[[gnu::noinline]] void FinishResumed(WaitRecord* r) {
  Routine::Handle h = HandleOf(r);
  std::exception_ptr error = h.done() ? h.promise().error : nullptr;
  RoutineState* s = r->state;
  Component* owner = s->owner;
  r->stopRequested = false;
  engine_internal::EndRoutine(s);
  if (error) engine_internal::Report(owner, "a routine", error);
}

inline void Resume(WaitRecord* r) {
  Routine::Handle h = HandleOf(r);
  r->resuming = true;
  h.resume();
  r->resuming = false;
  if (h.done() || r->stopRequested) [[unlikely]]
    FinishResumed(r);
}

inline bool Ready(const WaitRecord& r, long long serial) {
  if (r.waitSerial >= serial) return false;  // never in the frame (or step) it waited in
  switch (r.kind) {
    case WaitKind::Frame:
    case WaitKind::FixedStep:
      return true;
    case WaitKind::Seconds:
      return Clock().timeScale > 0 && Clock().time + kDeadlineSlack >= r.deadline;
    case WaitKind::SecondsRealtime:
      return Clock().unscaledTime + kDeadlineSlack >= r.deadline;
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

Scheduler* WaitRecord::Bind(WaitRecord& r) noexcept {
  if (!r.state || !r.state->world) return nullptr;
  r.scheduler = &r.state->world->routines;
  return r.scheduler;
}

double WaitRecord::DeadlineIn(WaitKind k, float seconds) noexcept {
  return (k == WaitKind::SecondsRealtime ? Clock().unscaledTime : Clock().time) + seconds;
}

RoutineState& RoutineTable::Take() {
  if (_free.empty()) {
    if (_chunks.empty() || _used == kChunk) {
      _chunks.push_back(std::make_unique<RoutineState[]>(kChunk));
      _used = 0;
      _free.reserve(_chunks.size() * kChunk);  // every slot can be given back without growing
    }
    return _chunks.back()[_used++];
  }
  RoutineState* s = _free.back();
  _free.pop_back();
  return *s;
}

void RoutineTable::Give(RoutineState& s) noexcept {
  const std::uint32_t next = s.generation + 1;
  s = RoutineState{};
  s.generation = next;
  _free.push_back(&s);
}

RoutineHandle::RoutineHandle(std::shared_ptr<RoutineTable> table, RoutineState& state)
    : _table(std::move(table)), _state(&state), _generation(state.generation) {}

RoutineState* RoutineHandle::Live() const {
  return _state && _state->generation == _generation && !_state->finished ? _state : nullptr;
}

bool RoutineHandle::IsRunning() const {
  const RoutineState* s = Live();
  return s && s->owner;
}

void RoutineHandle::Stop() {
  if (RoutineState* s = Live()) engine_internal::EndRoutine(s);
}

namespace engine_internal {

void EndRoutine(RoutineState* s) {
  if (s->finished) return;
  if (Component* owner = s->owner) {
    if (s->later)
      s->later->earlier = s->earlier;
    else
      Book(*owner).routines = s->earlier;
    if (s->earlier) s->earlier->later = s->later;
    s->earlier = s->later = nullptr;
    s->owner = nullptr;
  }
  if (s->resuming) {
    s->stopRequested = true;  // in its first stretch right now: StartRoutine frees it
    return;
  }
  if (s->handle) {
    Routine::promise_type& p = s->handle.promise();
    if (p.resuming) {
      p.stopRequested = true;  // its frame is on the stack right now: free it once it suspends
      return;
    }
    Unlist(p);
    s->handle.destroy();
  }
  s->handle = {};
  s->finished = true;
  s->world->routineStates->Give(*s);
}

void EndRoutinesOf(Component& c) {
  // Newest first, as the routines were always ended.
  while (RoutineState* s = Book(c).routines) EndRoutine(s);
}

void ResumeWaiters(bool fixed) {
  Scheduler& sch = S().routines;
  std::vector<WaitRecord*>& list = fixed ? sch.fixedWaiters : sch.frameWaiters;
  // Physics-step waits carry serial 0 and are all due; frame waits must be older than
  // this frame.
  const long long serial = fixed ? 1 : sch.frameSerial;
  // Waits made while resuming are appended past `n` and wait for the next walk. Entries
  // that stay are moved down over the gaps as the walk goes, their slots following them.
  const size_t n = list.size();
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    WaitRecord* r = list[i];
    if (!r) continue;  // ended while waiting
    if (!Ready(*r, serial)) {
      list[kept] = r;
      r->slot = static_cast<int>(kept++);
      continue;
    }
    list[i] = nullptr;  // out of the list while it runs: stopping it then unlists nothing
    r->slot = -1;
    Resume(r);
  }
  for (size_t i = n; i < list.size(); ++i) {
    WaitRecord* r = list[i];
    if (!r) continue;
    list[kept] = r;
    r->slot = static_cast<int>(kept++);
  }
  list.resize(kept);  // shrinking keeps the buffer
}

void ReleaseAllRoutines() {
  Scheduler& sch = S().routines;
  for (auto* list : {&sch.fixedWaiters, &sch.frameWaiters}) {
    for (size_t i = 0; i < list->size(); ++i)
      if (WaitRecord* r = (*list)[i]) EndRoutine(r->state);
    list->clear();
  }
}

}  // namespace engine_internal

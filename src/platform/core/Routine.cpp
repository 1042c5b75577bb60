// The routine scheduler: a wait records itself in its own coroutine frame and puts the
// frame in a list (physics step, next frame) or a timer heap (seconds); the walks resume
// the ready ones in the order they began to wait and close the gaps in place, so a resume
// allocates nothing and touches only the list and the frame it resumes.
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

using routine_detail::Place;

Routine::Handle HandleOf(WaitRecord* r) {
  return Routine::Handle::from_promise(*static_cast<Routine::promise_type*>(r));
}

// --- the timer heaps: earliest deadline on top; each record knows its index ---------------

// Equal deadlines in wait order: timers that fall due together then leave the heap in the
// order they resume in, and need no sorting.
bool Earlier(const WaitRecord* a, const WaitRecord* b) {
  return a->deadline < b->deadline || (a->deadline == b->deadline && a->seq < b->seq);
}

void SetAt(std::vector<WaitRecord*>& heap, std::size_t i, WaitRecord* r) {
  heap[i] = r;
  r->slot = static_cast<int>(i);
}

void SiftUp(std::vector<WaitRecord*>& heap, std::size_t i) {
  WaitRecord* r = heap[i];
  while (i > 0) {
    const std::size_t parent = (i - 1) / 2;
    if (!Earlier(r, heap[parent])) break;
    SetAt(heap, i, heap[parent]);
    i = parent;
  }
  SetAt(heap, i, r);
}

void SiftDown(std::vector<WaitRecord*>& heap, std::size_t i) {
  WaitRecord* r = heap[i];
  const std::size_t n = heap.size();
  for (;;) {
    std::size_t child = 2 * i + 1;
    if (child >= n) break;
    if (child + 1 < n && Earlier(heap[child + 1], heap[child])) ++child;
    if (!Earlier(heap[child], r)) break;
    SetAt(heap, i, heap[child]);
    i = child;
  }
  SetAt(heap, i, r);
}

void PushTimer(std::vector<WaitRecord*>& heap, WaitRecord& r) {
  heap.push_back(&r);  // allocates only while the heap grows past its largest size yet
  SiftUp(heap, heap.size() - 1);
}

void RemoveTimer(std::vector<WaitRecord*>& heap, std::size_t i) {
  WaitRecord* last = heap.back();
  heap.pop_back();
  if (i == heap.size()) return;
  SetAt(heap, i, last);
  SiftUp(heap, i);
  SiftDown(heap, static_cast<std::size_t>(last->slot));
}

std::vector<WaitRecord*>& TimersOf(Scheduler& s, Place place) {
  return place == Place::RealTimer ? s.realTimers : s.scaledTimers;
}

void PushTimer(Scheduler& s, WaitRecord& r) {
  const bool real = r.kind == WaitKind::SecondsRealtime;
  std::vector<WaitRecord*>& run = real ? s.realRun : s.scaledRun;
  const std::size_t head = real ? s.realHead : s.scaledHead;
  while (run.size() > head && !run.back()) run.pop_back();  // ended while waiting
  if (run.size() == head || !Earlier(&r, run.back())) {
    r.place = real ? Place::RealRun : Place::ScaledRun;
    r.slot = static_cast<int>(run.size());
    run.push_back(&r);
    return;
  }
  r.place = real ? Place::RealTimer : Place::ScaledTimer;
  PushTimer(TimersOf(s, r.place), r);
}

// Takes a waiting routine out of where it is listed; a walk skips the empty slot.
void Unlist(WaitRecord& r) {
  if (r.slot < 0 || !r.scheduler) return;
  Scheduler& s = *r.scheduler;
  const auto at = static_cast<std::size_t>(r.slot);
  switch (r.place) {
    case Place::Fixed:
    case Place::Frame:
    case Place::ScaledRun:
    case Place::RealRun:
    case Place::Due: {
      std::vector<WaitRecord*>& list = r.place == Place::Fixed       ? s.fixedWaiters
                                       : r.place == Place::Frame     ? s.frameWaiters
                                       : r.place == Place::ScaledRun ? s.scaledRun
                                       : r.place == Place::RealRun   ? s.realRun
                                                                     : s.due;
      if (at < list.size() && list[at] == &r) list[at] = nullptr;
      break;
    }
    case Place::ScaledTimer:
    case Place::RealTimer: {
      std::vector<WaitRecord*>& heap = TimersOf(s, r.place);
      if (at < heap.size() && heap[at] == &r) RemoveTimer(heap, at);
      break;
    }
    case Place::None: break;
  }
  r.slot = -1;
  r.place = Place::None;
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

// `inPlace`: it is listed in the walked list, where it may keep its slot. While it runs it
// stays listed, with its place and slot as they were: stopping it then only marks it, and
// its end (FinishResumed) takes it out of wherever its last wait put it.
inline void Resume(Scheduler& sch, WaitRecord* r, bool inPlace) {
  Routine::Handle h = HandleOf(r);
  sch.running = r;
  sch.rearmable = inPlace && sch.rearmInPlace ? r : nullptr;
  sch.rearmed = false;
  h.resume();
  sch.rearmable = nullptr;
  sch.running = nullptr;
  if (h.done() || r->stopRequested) [[unlikely]]
    FinishResumed(r);
}

// Moves the timers that are due by their clock out of the heap, into `due` in the order
// of their waits. One waited in this frame is never due in it (a wait of 0 s means the
// next frame); the time scale is asked when its turn comes, as a routine resumed before
// it may change it.
void TakeDue(Scheduler& s, WaitRecord* r, long long serial) {
  if (r->waitSerial >= serial) {
    s.notYet.push_back(r);
    return;
  }
  r->place = Place::Due;
  r->slot = static_cast<int>(s.due.size());
  s.due.push_back(r);
}

void CollectDue(Scheduler& s, std::vector<WaitRecord*>& heap, std::vector<WaitRecord*>& run, std::size_t& head,
                double now, long long serial) {
  for (; head < run.size(); ++head) {
    WaitRecord* r = run[head];
    if (!r) continue;  // ended while waiting
    if (now + kDeadlineSlack < r->deadline) break;
    run[head] = nullptr;
    TakeDue(s, r, serial);
  }
  if (head == run.size()) {
    run.clear();  // keeps the buffer
    head = 0;
  } else if (head >= 256 && 2 * head >= run.size()) {
    std::size_t kept = 0;
    for (std::size_t i = head; i < run.size(); ++i) {
      if (!run[i]) continue;
      run[kept] = run[i];
      run[kept]->slot = static_cast<int>(kept);
      ++kept;
    }
    run.resize(kept);
    head = 0;
  }
  while (!heap.empty() && now + kDeadlineSlack >= heap.front()->deadline) {
    WaitRecord* r = heap.front();
    RemoveTimer(heap, 0);
    TakeDue(s, r, serial);
  }
}

// Resumes due[d], a timer that is due unless the clock stopped since the walk began.
[[gnu::noinline]] void ResumeDue(Scheduler& s, std::vector<WaitRecord*>& due, std::size_t d) {
  WaitRecord* t = due[d];
  due[d] = nullptr;
  t->slot = -1;
  t->place = Place::None;
  if (t->kind == WaitKind::Seconds && !(Clock().timeScale > 0)) {
    PushTimer(s, *t);  // it waits on
    return;
  }
  Resume(s, t, false);
}

void PutBackNotYet(Scheduler& s) {
  for (WaitRecord* r : s.notYet) PushTimer(s, *r);
  s.notYet.clear();
}

// After resuming list[i]: keeps it, moved down to `kept`, when it waited there again in its
// own slot; otherwise the slot empties (its new wait, if any, listed it elsewhere).
inline void AfterResume(Scheduler& s, std::vector<WaitRecord*>& list, std::size_t i, std::size_t& kept) {
  WaitRecord* back = s.rearmed ? list[i] : nullptr;  // null if it was stopped after its wait
  if (!back) {
    list[i] = nullptr;
    return;
  }
  if (kept != i) {
    list[i] = nullptr;
    list[kept] = back;
    back->slot = static_cast<int>(kept);
  }
  ++kept;
}

// Resumes the ready routines of `list` (a frame's or a step's), merged in wait order with
// the due timers in `s.due` (empty for a step). Waits made while resuming are appended
// past the walk's end and wait for the next walk; entries that stay are moved down over
// the gaps as the walk goes, their slots following them.
void Walk(Scheduler& s, std::vector<WaitRecord*>& list, WaitKind kind, long long serial) {
  const std::size_t n = list.size();
  // Waits of one list are in wait order, so those made in this frame (not ready yet) end
  // it; with none there every listed routine resumes now and may keep its slot.
  std::size_t last = n;
  while (last > 0 && !list[last - 1]) --last;
  s.walking = &list;
  s.walkingKind = kind;
  s.rearmInPlace = last == 0 || list[last - 1]->waitSerial < serial;
  std::size_t kept = 0, d = 0;
  std::vector<WaitRecord*>& due = s.due;
  for (std::size_t i = 0; i < n; ++i) {
    WaitRecord* r = list[i];
    if (!r) continue;  // ended while waiting
    if (r->waitSerial >= serial) {  // waited in this frame: stays
      list[kept] = r;
      r->slot = static_cast<int>(kept++);
      continue;
    }
    // Due timers that began to wait before it resume first.
    for (; d < due.size(); ++d) {
      WaitRecord* t = due[d];
      if (!t) continue;
      if (t->seq > r->seq) break;
      ResumeDue(s, due, d);
    }
    Resume(s, r, true);
    AfterResume(s, list, i, kept);
  }
  for (; d < due.size(); ++d)
    if (due[d]) ResumeDue(s, due, d);
  s.walking = nullptr;
  due.clear();
  for (std::size_t i = n; i < list.size(); ++i) {
    WaitRecord* r = list[i];
    if (!r) continue;
    list[kept] = r;
    r->slot = static_cast<int>(kept++);
  }
  list.resize(kept);  // shrinking keeps the buffer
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

void WaitRecord::WaitListed(WaitRecord& r, WaitKind k, float seconds) noexcept {
  Scheduler* s = r.scheduler;
  if (!s && !(s = Bind(r))) return;  // not started by an engine: it never resumes
  r.kind = k;
  r.seq = ++s->waits;
  if (k == WaitKind::Seconds || k == WaitKind::SecondsRealtime) {
    r.deadline = DeadlineIn(k, seconds);
    r.waitSerial = s->frameSerial;
    PushTimer(*s, r);
    return;
  }
  // A physics-step wait carries serial 0: every step is past it, so one made in FixedUpdate
  // resumes in that same step. A step's walk stops at the size the list had when it
  // began, so a routine resumed by a step that waits again waits for the next step.
  const bool fixed = k == WaitKind::FixedStep;
  r.waitSerial = fixed ? 0 : s->frameSerial;
  if (&r == s->rearmable && k == s->walkingKind) {
    s->rearmed = true;  // still listed where the walk found it
    return;
  }
  r.place = fixed ? Place::Fixed : Place::Frame;
  std::vector<WaitRecord*>& list = fixed ? s->fixedWaiters : s->frameWaiters;
  if (&list == s->walking) {  // later waits of this walk come after this one
    s->rearmInPlace = false;
    s->rearmable = nullptr;
  }
  r.slot = static_cast<int>(list.size());
  list.push_back(&r);  // allocates only while the list grows past its largest size yet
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
    if (p.Running()) {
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
  if (fixed) {
    // Physics-step waits carry serial 0 and are all due.
    Walk(sch, sch.fixedWaiters, WaitKind::FixedStep, 1);
    return;
  }
  const long long serial = sch.frameSerial;
  CollectDue(sch, sch.scaledTimers, sch.scaledRun, sch.scaledHead, Clock().time, serial);
  CollectDue(sch, sch.realTimers, sch.realRun, sch.realHead, Clock().unscaledTime, serial);
  if (sch.due.size() > 1 && !std::is_sorted(sch.due.begin(), sch.due.end(), [](const WaitRecord* a, const WaitRecord* b) { return a->seq < b->seq; }))
    std::sort(sch.due.begin(), sch.due.end(), [](const WaitRecord* a, const WaitRecord* b) { return a->seq < b->seq; });
  for (std::size_t i = 0; i < sch.due.size(); ++i) sch.due[i]->slot = static_cast<int>(i);
  PutBackNotYet(sch);
  Walk(sch, sch.frameWaiters, WaitKind::Frame, serial);
}

void ReleaseAllRoutines() {
  Scheduler& sch = S().routines;
  for (auto* list : {&sch.fixedWaiters, &sch.frameWaiters, &sch.due}) {
    for (std::size_t i = 0; i < list->size(); ++i)
      if (WaitRecord* r = (*list)[i]) EndRoutine(r->state);
    list->clear();
  }
  for (auto* run : {&sch.scaledRun, &sch.realRun}) {
    for (std::size_t i = 0; i < run->size(); ++i)
      if (WaitRecord* r = (*run)[i]) EndRoutine(r->state);
    run->clear();
  }
  sch.scaledHead = sch.realHead = 0;
  for (auto* heap : {&sch.scaledTimers, &sch.realTimers})
    while (!heap->empty()) {
      WaitRecord* r = heap->back();
      EndRoutine(r->state);
      if (!heap->empty() && heap->back() == r) heap->pop_back();  // not ended after all: drop it anyway
    }
}

}  // namespace engine_internal

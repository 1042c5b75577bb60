// Routines: multi-frame procedures written as C++20 coroutines and run on a component.
//
//   Routine Door::Open() {
//     co_await WaitForSeconds{0.5f};   // seconds of scaled time
//     co_await NextFrame{};            // one rendered frame
//     co_await WaitForFixedUpdate{};   // one physics step
//   }
//   StartRoutine(Open());              // runs the body at once up to its first wait
//
// A routine belongs to the component that started it and ends when that component is
// destroyed (from the moment Destroy marks it) or its object deactivated. Its parameters are copied into the coroutine
// frame: pass values and Ref<T> handles, never references or raw pointers.
#pragma once

#include "platform/base/Compat.h"
#include "platform/core/ObjectPool.h"

#include <exception>
#include <memory>
#include <vector>

/// Resume after this many seconds of scaled time (never while the time scale is 0).
/// Resumes in the frame's routine step once the scaled clock has reached the deadline,
/// and never in the frame in which it began to wait (so 0 s means the next frame).
struct WaitForSeconds {
  float seconds = 0;
};
/// Resume after this many seconds of real (unscaled) time.
struct WaitForSecondsRealtime {
  float seconds = 0;
};
/// Resume at the next physics step, after FixedUpdate and before the physics update.
struct WaitForFixedUpdate {};
/// Resume in the next frame's routine step (after Update).
struct NextFrame {};

class Component;
struct RoutineState;  // engine-owned bookkeeping of one running routine
class RoutineTable;   // where an engine keeps them

namespace routine_detail {
enum class WaitKind : unsigned char { Seconds, SecondsRealtime, FixedStep, Frame };
/// Where a waiting routine is listed, for taking it out when it ends.
enum class Place : unsigned char { None, Fixed, Frame, ScaledTimer, RealTimer, ScaledRun, RealRun, Due };

struct WaitRecord;

/// The engine's wait lists. A slot of the two lists is null once its routine ended while
/// waiting; the walks close the gaps in place. Timed waits sit in two heaps by deadline
/// (scaled and real seconds), so a frame looks only at those that are due. Routines resume
/// in the order they began their waits, whatever they wait for (`seq` says which).
struct Scheduler {
  std::vector<WaitRecord*> fixedWaiters;  // resume at the next physics step
  std::vector<WaitRecord*> frameWaiters;  // resume in the next frame's routine step
  std::vector<WaitRecord*> scaledTimers;  // heap, earliest deadline first
  std::vector<WaitRecord*> realTimers;    // heap, earliest deadline first
  // Timers made in deadline order (the common case: waits of one length, one after the
  // other) skip the heap: each clock keeps them in a run, due from its head.
  std::vector<WaitRecord*> scaledRun, realRun;
  std::size_t scaledHead = 0, realHead = 0;
  std::vector<WaitRecord*> due;           // the frame walk's timers that are due, in wait order
  std::vector<WaitRecord*> notYet;        // due by the clock, but waited in this very frame
  long long frameSerial = 0;              // 1 in the first frame; 0 before any
  unsigned long long waits = 0;           // waits made so far: the source of `seq`

  // The walk under way. A routine it resumes that waits on the same list again keeps its
  // slot instead of taking a new one at the end, when that keeps the order of the waits: no
  // wait has been added to the list during the walk yet, and every routine after it in the
  // list resumes in this walk too.
  std::vector<WaitRecord*>* walking = nullptr;
  WaitRecord* running = nullptr;    // the routine a walk resumed that runs right now
  WaitRecord* rearmable = nullptr;  // the same, when it may keep its slot
  WaitKind walkingKind = WaitKind::Frame;
  bool rearmInPlace = false;        // this walk may still re-arm routines in place
  bool rearmed = false;             // the routine just resumed kept its slot

  std::size_t Waiting() const {
    return fixedWaiters.size() + frameWaiters.size() + scaledTimers.size() + realTimers.size() + due.size() +
           (scaledRun.size() - scaledHead) + (realRun.size() - realHead);
  }
};

/// What the scheduler reads and writes on every wait and resume. It lives in the coroutine
/// frame itself (the promise derives from it), so a resume touches one block of memory.
struct WaitRecord {
  Scheduler* scheduler = nullptr;  // bound at the first wait; null: not started by an engine
  RoutineState* state = nullptr;   // set by StartRoutine before the first resume
  double deadline = 0;             // seconds on the clock of `kind`
  long long waitSerial = 0;        // frame serial at the wait: never resumed in that frame
  unsigned long long seq = 0;      // the scheduler's count of waits when this one began
  int slot = -1;                   // index in its list or heap; -1 while in none
  WaitKind kind = WaitKind::Frame;
  Place place = Place::None;
  bool stopRequested = false;      // ended while running: free the frame once it suspends

  void Wait(WaitKind k, float seconds) noexcept {
    // The common wait: a routine that a walk resumed waits on that walk's list again, and
    // keeps its slot there. Everything else takes the out-of-line path.
    Scheduler* s = scheduler;
    if (s && this == s->rearmable && k == s->walkingKind) [[likely]] {
      kind = k;
      seq = ++s->waits;
      waitSerial = k == WaitKind::FixedStep ? 0 : s->frameSerial;
      s->rearmed = true;
      return;
    }
    WaitListed(*this, k, seconds);
  }
  /// Any other wait: binds the record at its first wait, lists it at the end of its list or
  /// in its timer heap.
  [[gnu::noinline]] static void WaitListed(WaitRecord& r, WaitKind k, float seconds) noexcept;
  /// Resumed by the scheduler and running right now.
  bool Running() const noexcept { return scheduler && scheduler->running == this; }
  static Scheduler* Bind(WaitRecord& r) noexcept;
  static double DeadlineIn(WaitKind k, float seconds) noexcept;
};

template <WaitKind K> struct Awaiter {
  float seconds;
  WaitRecord* record;
  bool await_ready() const noexcept { return false; }
  void await_suspend(compat::coroutine_handle<>) noexcept { record->Wait(K, seconds); }
  void await_resume() const noexcept {}
};
}  // namespace routine_detail

/// The return type of every routine body. Move-only; hand it to StartRoutine.
class Routine {
 public:
  struct promise_type : routine_detail::WaitRecord {
    std::exception_ptr error;  // an exception that escaped the body, for the engine to log

    // Frames come from the engine's pools: starting a routine in a steady frame would
    // otherwise take a heap block each time.
    static void* operator new(std::size_t size) { return engine_detail::AllocateFrame(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { engine_detail::FreeFrame(frame, size); }

    Routine get_return_object() { return Routine(compat::coroutine_handle<promise_type>::from_promise(*this)); }
    compat::suspend_always initial_suspend() noexcept { return {}; }
    compat::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    routine_detail::Awaiter<routine_detail::WaitKind::Seconds> await_transform(WaitForSeconds w) noexcept {
      return {w.seconds, this};
    }
    routine_detail::Awaiter<routine_detail::WaitKind::SecondsRealtime> await_transform(
        WaitForSecondsRealtime w) noexcept {
      return {w.seconds, this};
    }
    routine_detail::Awaiter<routine_detail::WaitKind::FixedStep> await_transform(WaitForFixedUpdate) noexcept {
      return {0, this};
    }
    routine_detail::Awaiter<routine_detail::WaitKind::Frame> await_transform(NextFrame) noexcept { return {0, this}; }
  };
  using Handle = compat::coroutine_handle<promise_type>;

  Routine(Routine&& other) noexcept : _handle(other._handle) { other._handle = {}; }
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  /// Gives up ownership of the coroutine (the engine takes it in StartRoutine).
  Handle Release() {
    Handle h = _handle;
    _handle = {};
    return h;
  }

 private:
  explicit Routine(Handle h) : _handle(h) {}
  Handle _handle;
};

/// Handle to a started routine. Copyable; tests whether it still runs and stops it.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  RoutineHandle(std::shared_ptr<RoutineTable> table, RoutineState& state);
  /// True until the body returns, throws, or the routine is stopped.
  bool IsRunning() const;
  /// Ends the routine at once; its frame is freed (deferred if it is running right now).
  void Stop();

 private:
  RoutineState* Live() const;  // the routine's state while this handle's use of the slot lasts
  std::shared_ptr<RoutineTable> _table;  // keeps the slot's memory while the handle lives
  RoutineState* _state = nullptr;
  std::uint32_t _generation = 0;
};

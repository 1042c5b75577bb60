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

#include <coroutine>
#include <exception>
#include <memory>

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

namespace routine_detail {
enum class WaitKind { Seconds, SecondsRealtime, FixedStep, Frame };

struct Awaiter {
  WaitKind kind;
  float seconds;
  RoutineState* state;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) noexcept;  // registers with the scheduler
  void await_resume() const noexcept {}
};
}  // namespace routine_detail

/// The return type of every routine body. Move-only; hand it to StartRoutine.
class Routine {
 public:
  struct promise_type {
    RoutineState* state = nullptr;  // set by StartRoutine before the first resume
    std::exception_ptr error;       // an exception that escaped the body, for the engine to log

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    routine_detail::Awaiter await_transform(WaitForSeconds w) noexcept {
      return {routine_detail::WaitKind::Seconds, w.seconds, state};
    }
    routine_detail::Awaiter await_transform(WaitForSecondsRealtime w) noexcept {
      return {routine_detail::WaitKind::SecondsRealtime, w.seconds, state};
    }
    routine_detail::Awaiter await_transform(WaitForFixedUpdate) noexcept {
      return {routine_detail::WaitKind::FixedStep, 0, state};
    }
    routine_detail::Awaiter await_transform(NextFrame) noexcept {
      return {routine_detail::WaitKind::Frame, 0, state};
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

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
  explicit RoutineHandle(std::shared_ptr<RoutineState> state) : _state(std::move(state)) {}
  /// True until the body returns, throws, or the routine is stopped.
  bool IsRunning() const;
  /// Ends the routine at once; its frame is freed (deferred if it is running right now).
  void Stop();

 private:
  std::shared_ptr<RoutineState> _state;
};

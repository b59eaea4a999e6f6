#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class Behaviour;
struct RoutineState;

// A cooperative task resumed by the frame loop on the main thread. A routine is started on a
// behaviour (Behaviour::StartRoutine) and stops with it; inside, it awaits the waits below, any
// operation with done(), or another Routine (which then runs as its child).
class [[nodiscard]] Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle finished) noexcept;
    void await_resume() noexcept {}
  };

  struct promise_type {
    std::shared_ptr<RoutineState> state;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };

  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  // Awaiting a routine runs it to completion as a child of the awaiting one.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept;
  void await_resume();

  Handle release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle handle) : handle_(handle) {}
  Handle handle_;
};

// What a parked routine waits for.
enum class WaitKind { NextFrame, EndOfFrame, FixedStep, Seconds, Until };

namespace detail {
void Park(Routine::Handle handle, WaitKind kind, double seconds, std::function<bool()> ready);
}

template <WaitKind Kind>
struct SimpleWait {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { detail::Park(h, Kind, 0, nullptr); }
  void await_resume() const noexcept {}
};

// Resumes in the routine phase of the next frame.
using NextFrame = SimpleWait<WaitKind::NextFrame>;
// Resumes after rendering, at the end of the current frame.
using EndOfFrame = SimpleWait<WaitKind::EndOfFrame>;
// Resumes after the next fixed step.
using FixedStep = SimpleWait<WaitKind::FixedStep>;

// Resumes on the first frame whose clock is at least this many seconds later.
struct Seconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { detail::Park(h, WaitKind::Seconds, seconds, nullptr); }
  void await_resume() const noexcept {}
};

// Resumes on the first frame on which the predicate holds (checked once per frame).
struct Until {
  std::function<bool()> ready;
  bool await_ready() const { return ready(); }
  void await_suspend(Routine::Handle h) { detail::Park(h, WaitKind::Until, 0, ready); }
  void await_resume() const noexcept {}
};

// Any asynchronous operation held by shared pointer with a done() query can be awaited:
// `co_await Completion(op);` resumes on the first frame after it reports done.
template <class Operation>
Until Completion(std::shared_ptr<Operation> operation) {
  return Until{[operation] { return operation->done(); }};
}

// A handle to a started routine, used to stop it.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<RoutineState> state) : state_(std::move(state)) {}
  bool running() const;
  const std::weak_ptr<RoutineState>& state() const { return state_; }

 private:
  std::weak_ptr<RoutineState> state_;
};

}  // namespace engine

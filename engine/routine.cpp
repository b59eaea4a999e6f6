/*
 * Runs coroutines and timed callbacks for the frame loop. Start runs a routine up to its first
 * wait, which parks the suspended handle; a later RunFrame, RunFixedStep or RunEndOfFrame resumes
 * those whose wait is over. A child routine shares its root's RoutineState, so stopping or
 * finishing applies to the whole chain. Finish reports an error that escaped the root and destroys
 * the root's frame, which must be suspended by then.
 */
#include "engine/routine.h"

#include <algorithm>
#include <stdexcept>

#include "engine/clock.h"
#include "engine/component.h"
#include "engine/log.h"
#include "engine/scheduler.h"
#include "engine/world.h"

namespace engine {

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = std::exchange(other.handle_, {});
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

// The child takes over the state so that its own waits can park. Returning its handle switches to
// it without growing the stack.
std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
  handle_.promise().state = parent.promise().state;
  handle_.promise().continuation = parent;
  return handle_;
}

void Routine::await_resume() {
  if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle finished) noexcept {
  auto& promise = finished.promise();
  // A child hands control back to its parent; a root marks the state finished. The frame stays
  // suspended here, so its error can still be read.
  if (promise.continuation) return promise.continuation;
  if (promise.state) promise.state->finished = true;
  return std::noop_coroutine();
}

bool RoutineHandle::running() const {
  auto state = state_.lock();
  return state && !state->finished && !state->stopped;
}

void detail::Park(Routine::Handle handle, WaitKind kind, double seconds,
                  std::function<bool()> ready) {
  World::Get().scheduler().Park(handle, kind, seconds, std::move(ready));
}

Scheduler::~Scheduler() {
  for (auto& state : routines_)
    if (state->root) state->root.destroy();
}

std::shared_ptr<RoutineState> Scheduler::Start(Behaviour* owner, Routine routine) {
  auto state = std::make_shared<RoutineState>();
  state->owner = owner;
  state->root = routine.release();
  if (!state->root) {
    state->finished = true;
    return state;
  }
  // Set before the first resume, because Park refuses a routine without a state.
  state->root.promise().state = state;
  routines_.push_back(state);
  Resume(state, state->root);
  return state;
}

void Scheduler::Park(Routine::Handle handle, WaitKind kind, double seconds,
                     std::function<bool()> ready) {
  auto& state = handle.promise().state;
  if (!state) throw std::logic_error("a routine can only wait once started on a behaviour");
  parked_.push_back(
      {state, handle, kind, clock_.time() + seconds, std::move(ready), clock_.frame_count()});
}

void Scheduler::Resume(const std::shared_ptr<RoutineState>& state, Routine::Handle handle) {
  state->running = true;
  handle.resume();
  state->running = false;
  // The handle may be a child's, but Finish acts on the root. A Stop made while the routine ran
  // takes effect here, after it has suspended.
  if (state->finished || state->stopped) Finish(state);
}

void Scheduler::Finish(const std::shared_ptr<RoutineState>& state) {
  if (!state->root) return;
  if (state->finished && state->root.promise().error) {
    try {
      std::rethrow_exception(state->root.promise().error);
    } catch (const std::exception& e) {
      Log::Error("routine of " + (state->owner ? state->owner->name() : std::string("?")) +
                 " failed: " + e.what());
    } catch (...) {
      Log::Error("routine failed with an unknown error");
    }
  }
  state->root.destroy();
  state->root = {};
  state->finished = true;
  routines_.erase(std::remove(routines_.begin(), routines_.end(), state), routines_.end());
}

void Scheduler::Stop(const std::shared_ptr<RoutineState>& state) {
  if (state->finished) return;
  state->stopped = true;
  // A running coroutine must not be destroyed under itself, so that case is left to Resume.
  if (!state->running) Finish(state);
}

void Scheduler::StopAll(const Behaviour* owner) {
  // Finish erases from routines_, so the loop walks a copy.
  auto routines = routines_;
  for (auto& state : routines)
    if (state->owner == owner) Stop(state);
}

bool Scheduler::IsReady(const Parked& parked) const {
  switch (parked.kind) {
    case WaitKind::NextFrame:
      // A routine parked in frame 10 resumes in frame 11 at the earliest.
      return clock_.frame_count() > parked.frame;
    case WaitKind::Seconds:
      return clock_.time() >= parked.due;
    case WaitKind::Until:
      return parked.ready();
    case WaitKind::EndOfFrame:
    case WaitKind::FixedStep:
      return true;
  }
  return false;
}

void Scheduler::ResumeReady(bool (*phase)(WaitKind)) {
  // Ready entries are taken out before any routine resumes, since a resumed one may park again.
  // Its new entry waits for a later call, so a loop on FixedStep advances once per step.
  std::vector<Parked> ready;
  for (size_t i = 0; i < parked_.size();) {
    auto state = parked_[i].state.lock();
    bool drop = !state || state->stopped || state->finished;
    bool take = false;
    if (!drop && phase(parked_[i].kind)) {
      try {
        take = IsReady(parked_[i]);
      } catch (const std::exception& e) {
        Log::Error(std::string("routine wait condition failed: ") + e.what());
        Stop(state);
        drop = true;
      }
    }
    if (take) ready.push_back(std::move(parked_[i]));
    if (take || drop) {
      parked_.erase(parked_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  for (auto& parked : ready) {
    auto state = parked.state.lock();
    // A routine resumed earlier in this batch may have stopped this one, leaving its handle
    // dangling.
    if (state && !state->stopped && !state->finished) Resume(state, parked.handle);
  }
}

void Scheduler::RunFixedStep() {
  ResumeReady([](WaitKind k) { return k == WaitKind::FixedStep; });
}

void Scheduler::RunEndOfFrame() {
  ResumeReady([](WaitKind k) { return k == WaitKind::EndOfFrame; });
}

void Scheduler::RunFrame() {
  ResumeReady([](WaitKind k) {
    return k == WaitKind::NextFrame || k == WaitKind::Seconds || k == WaitKind::Until;
  });
  // Invocations added during the loop wait for the next frame.
  const size_t count = invocations_.size();
  for (size_t i = 0; i < count; ++i) {
    // Index access: an invocation may add others while it runs.
    if (invocations_[i].cancelled || clock_.time() < invocations_[i].due) continue;
    // The due time is left alone, so an overdue call runs once the owner is active again.
    if (!invocations_[i].owner->active_and_enabled()) continue;
    // Copied because a call that adds invocations can reallocate the vector holding it.
    auto fn = invocations_[i].fn;
    if (invocations_[i].interval > 0) {
      // Counted from the old due time, so the rhythm does not drift: due at 1.0 with interval 0.5
      // and run at 1.2, it is next due at 1.5.
      invocations_[i].due += invocations_[i].interval;
    } else {
      invocations_[i].cancelled = true;
    }
    try {
      fn();
    } catch (const std::exception& e) {
      Log::Error(std::string("repeating invocation failed: ") + e.what());
    }
  }
  std::erase_if(invocations_, [](const Invocation& inv) { return inv.cancelled; });
}

int Scheduler::Invoke(Behaviour* owner, std::function<void()> fn, double delay, double interval) {
  const int id = next_invocation_id_++;
  // An interval of zero or less runs the call once. The owner is a raw pointer, so its calls must
  // be cancelled before it is destroyed.
  invocations_.push_back({id, owner, std::move(fn), clock_.time() + delay, interval});
  return id;
}

void Scheduler::CancelInvoke(const Behaviour* owner, int id) {
  // Only flagged, since RunFrame may be in the middle of its loop; it erases flagged entries at
  // its end.
  for (auto& inv : invocations_)
    if (inv.owner == owner && inv.id == id) inv.cancelled = true;
}

void Scheduler::CancelAllInvokes(const Behaviour* owner) {
  for (auto& inv : invocations_)
    if (inv.owner == owner) inv.cancelled = true;
}

}  // namespace engine

/*
 * Declares the records behind routines and delayed or repeating calls, both tied to an owning
 * Behaviour. A started routine has a shared RoutineState, while its waits are kept apart as Parked
 * entries and timed calls as Invocation entries. The three frame phases are separate entry points.
 */
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/routine.h"

namespace engine {

class Clock;

struct RoutineState {
  Behaviour* owner = nullptr;
  Routine::Handle root;
  bool running = false;
  bool stopped = false;
  bool finished = false;
};

// Keeps started routines and repeating invocations and resumes them in their frame phases.
class Scheduler {
 public:
  explicit Scheduler(const Clock& clock) : clock_(clock) {}
  ~Scheduler();

  std::shared_ptr<RoutineState> Start(Behaviour* owner, Routine routine);
  void Stop(const std::shared_ptr<RoutineState>& state);
  // SceneObject calls this for each behaviour it deactivates, ahead of the disable hook.
  void StopAll(const Behaviour* owner);
  void Park(Routine::Handle handle, WaitKind kind, double seconds, std::function<bool()> ready);

  int Invoke(Behaviour* owner, std::function<void()> fn, double delay, double interval);
  void CancelInvoke(const Behaviour* owner, int id);
  void CancelAllInvokes(const Behaviour* owner);

  // Frame phases.
  void RunFixedStep();
  void RunFrame();  // next-frame, seconds and predicate waits, then due invocations
  void RunEndOfFrame();

 private:
  struct Parked {
    // Weak, so a parked wait does not by itself keep the routine's state alive.
    std::weak_ptr<RoutineState> state;
    Routine::Handle handle;
    WaitKind kind;
    double due;
    std::function<bool()> ready;
    int64_t frame;
  };
  struct Invocation {
    int id;
    Behaviour* owner;
    std::function<void()> fn;
    double due;
    double interval;
    bool cancelled = false;
  };
  bool IsReady(const Parked& parked) const;
  // A plain function pointer, so a lambda passed as the phase filter cannot capture.
  void ResumeReady(bool (*phase)(WaitKind));
  void Resume(const std::shared_ptr<RoutineState>& state, Routine::Handle handle);
  void Finish(const std::shared_ptr<RoutineState>& state);

  // Held by reference: the clock must outlive the scheduler.
  const Clock& clock_;
  std::vector<std::shared_ptr<RoutineState>> routines_;
  std::vector<Parked> parked_;
  std::vector<Invocation> invocations_;
  int next_invocation_id_ = 1;
};

}  // namespace engine

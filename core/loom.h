#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/base.h"

namespace core {

// The main-thread dispatcher: any thread queues actions; once per frame, on the main thread,
// the actions queued for the next frame run, then the delayed ones that are due.
class Loom : public Manager {
 public:
  using Action = std::function<void()>;

  static Loom* Current();
  static void QueueOnMainThread(Action action) { QueueOnMainThread(std::move(action), 0.0); }
  // `time` is a delay in seconds of the frame clock; 0 means the next frame.
  static void QueueOnMainThread(Action action, double time);

  // Runs one frame's batch (the frame hook calls this).
  void RunQueued();

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override { RunQueued(); }

 private:
  void Enqueue(Action action, double time);
  // The frame clock now: exact on the main thread, as of the last frame elsewhere.
  double Now() const;

  static inline std::atomic<Loom*> _current{nullptr};
  static inline std::atomic<bool> initialized{false};

  std::mutex actions_lock_;
  std::vector<Action> _actions;
  std::mutex delayed_lock_;
  std::vector<std::pair<double, Action>> _delayed;
  std::vector<Action> _currentActions;
  std::vector<std::pair<double, Action>> _currentDelayed;
  // The frame clock as of the last frame, readable from any thread.
  std::atomic<double> now_{0.0};
  std::thread::id main_thread_;
};

}  // namespace core

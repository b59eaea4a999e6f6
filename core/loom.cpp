/*
 * Carries actions from any thread to the main thread. QueueOnMainThread files an action with the
 * current dispatcher, as immediate or delayed, each list under its own lock; RunQueued takes out
 * what is due under those locks and runs it unlocked. OnCreate must run first, on the main thread,
 * since it records that thread and publishes the dispatcher.
 */
#include "core/loom.h"

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/world.h"

namespace core {

Loom* Loom::Current() {
  if (Loom* current = _current.load()) return current;
  if (!initialized.exchange(true)) {
    // Only outside the application: there the manager registry creates the dispatcher first.
    auto* host = engine::SceneObject::Create("Loom");
    return host->AddComponent<Loom>();
  }
  return _current.load();
}

void Loom::OnCreate() {
  // Keeps Current() from creating another dispatcher when this one was made elsewhere.
  initialized = true;
  now_ = engine::World::Get().clock().time();
  main_thread_ = std::this_thread::get_id();
  // Published last, so a thread that finds the dispatcher also finds its clock and thread id set.
  _current = this;
}

void Loom::OnEnable() {
  Loom* expected = nullptr;
  // Takes the place only when it is empty; OnDisable likewise clears it only when it holds this
  // object.
  _current.compare_exchange_strong(expected, this);
}

void Loom::OnDisable() {
  Loom* expected = this;
  _current.compare_exchange_strong(expected, nullptr);
}

void Loom::QueueOnMainThread(Action action, double time) {
  Loom* current = _current.load();
  if (!current) {
    engine::Log::Error("an action was queued for the main thread before the dispatcher exists");
    return;
  }
  current->Enqueue(std::move(action), time);
}

void Loom::Enqueue(Action action, double time) {
  if (time == 0) {
    std::lock_guard lock(actions_lock_);
    _actions.push_back(std::move(action));
  } else {
    std::lock_guard lock(delayed_lock_);
    // At clock 12.0 a delay of 0.5 is due at 12.5 and runs in the first frame at or past that
    // time.
    _delayed.emplace_back(Now() + time, std::move(action));
  }
}

double Loom::Now() const {
  return std::this_thread::get_id() == main_thread_ ? engine::World::Get().clock().time()
                                                    : now_.load();
}

namespace {
void RunGuarded(const Loom::Action& action) {
  // One failing action must not keep the rest of the batch from running.
  try {
    action();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("a main-thread action failed: ") + e.what());
  }
}
}  // namespace

void Loom::RunQueued() {
  const double now = engine::World::Get().clock().time();
  now_ = now;
  {
    std::lock_guard lock(actions_lock_);
    _currentActions.clear();
    // Actions queued while this batch runs land in the emptied list and wait for the next frame,
    // so an action that requeues itself cannot loop here.
    _currentActions.swap(_actions);
  }
  for (auto& action : _currentActions) RunGuarded(action);
  {
    std::lock_guard lock(delayed_lock_);
    _currentDelayed.clear();
    for (auto it = _delayed.begin(); it != _delayed.end();) {
      if (it->first <= now) {
        // Due actions run in the order they were queued, not by due time.
        _currentDelayed.push_back(std::move(*it));
        it = _delayed.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& [due, action] : _currentDelayed) RunGuarded(action);
}

}  // namespace core

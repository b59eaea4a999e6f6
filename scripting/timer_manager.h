#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base.h"
#include "core/script_host.h"

namespace scripting {

// One timer entry made by a script: its target is called on every tick with the entry's tick
// count.
class TimerInfo {
 public:
  TimerInfo(std::string className, std::shared_ptr<core::ScriptFunction> target)
      : target(std::move(target)), className(std::move(className)) {}

  uint32_t tick = 0;     // calls made so far
  bool stop = false;     // skipped but kept while set
  bool deleted = false;  // "delete": removed at the end of the current tick
  std::shared_ptr<core::ScriptFunction> target;
  std::string className;  // a label for the script; the manager does not read it
};

// The scripts' shared tick, registered as "TimeManager": every Interval seconds it calls each
// entry's target that is neither stopped nor deleted, then drops the deleted entries.
class TimerManager : public core::Manager {
 public:
  static constexpr float kDefaultInterval = 0.1f;

  bool IsRun() const { return m_Run; }
  float Interval() const { return m_Interval; }
  void SetInterval(float interval) { m_Interval = interval; }
  int32_t Length() const { return static_cast<int32_t>(m_Objects.size()); }

  // Schedules the tick now and then every Interval (or `value`, which becomes the Interval)
  // seconds; an interval of 0 or less ticks every frame. Restarting replaces the schedule.
  void StartTimer();
  void StartTimer(float value);
  void StopTimer();

  void AddTimerEvent(const std::shared_ptr<TimerInfo>& info);
  void RemoveTimerEvent(const std::shared_ptr<TimerInfo>& info);
  void StopTimerEvent(const std::shared_ptr<TimerInfo>& info);
  void ResumeTimerEvent(const std::shared_ptr<TimerInfo>& info);

 protected:
  void OnDestroy() override { StopTimer(); }

 private:
  void Tick();
  TimerInfo* Held(const std::shared_ptr<TimerInfo>& info) const;

  bool m_Run = false;
  float m_Interval = kDefaultInterval;
  std::vector<std::shared_ptr<TimerInfo>> m_Objects;
  int invocation_ = 0;
};

}  // namespace scripting

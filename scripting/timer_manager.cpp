#include "scripting/timer_manager.h"

#include <algorithm>

#include "engine/log.h"

namespace scripting {
namespace {
// The scheduler calls a repeating invocation at most once per frame, so a tiny interval means
// every frame.
constexpr double kEveryFrame = 1e-9;
}  // namespace

void TimerManager::StartTimer() {
  StartTimer(m_Interval);
}

void TimerManager::StartTimer(float value) {
  if (invocation_) CancelInvoke(invocation_);
  m_Run = true;
  m_Interval = value;
  invocation_ = InvokeRepeating([this] { Tick(); }, 0, value > 0 ? value : kEveryFrame);
}

void TimerManager::StopTimer() {
  m_Run = false;
  if (invocation_) CancelInvoke(invocation_);
  invocation_ = 0;
}

TimerInfo* TimerManager::Held(const std::shared_ptr<TimerInfo>& info) const {
  if (!info) return nullptr;
  return std::find(m_Objects.begin(), m_Objects.end(), info) != m_Objects.end() ? info.get()
                                                                                : nullptr;
}

void TimerManager::AddTimerEvent(const std::shared_ptr<TimerInfo>& info) {
  if (info && !Held(info)) m_Objects.push_back(info);
}

void TimerManager::RemoveTimerEvent(const std::shared_ptr<TimerInfo>& info) {
  if (TimerInfo* held = Held(info)) held->deleted = true;
}

void TimerManager::StopTimerEvent(const std::shared_ptr<TimerInfo>& info) {
  if (TimerInfo* held = Held(info)) held->stop = true;
}

void TimerManager::ResumeTimerEvent(const std::shared_ptr<TimerInfo>& info) {
  if (TimerInfo* held = Held(info)) held->stop = false;
}

void TimerManager::Tick() {
  if (m_Objects.empty()) return;
  // By index, re-reading the count: a target may add entries, which are called in this tick
  // when they land behind the current one.
  for (size_t i = 0; i < m_Objects.size(); ++i) {
    std::shared_ptr<TimerInfo> info = m_Objects[i];
    if (info->deleted || info->stop) continue;
    if (info->target) {
      try {
        info->target->Call({static_cast<double>(info->tick)});
      } catch (const std::exception& e) {  // ends only this entry's call
        engine::Log::Error("timer " + info->className + " failed: " + e.what());
      }
    }
    ++info->tick;
  }
  for (size_t i = m_Objects.size(); i-- > 0;)
    if (m_Objects[i]->deleted) m_Objects.erase(m_Objects.begin() + static_cast<std::ptrdiff_t>(i));
}

}  // namespace scripting

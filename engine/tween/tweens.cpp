/*
 * Runs timed changes of transform values and plain timers. Starting one appends an Entry and
 * returns a handle holding its id; Advance adds time to each entry, writes the eased value through
 * Apply, and passes ended ones to Finish for the end value and completion. Completions may start,
 * kill or complete tweens, so ended entries are only marked done while iterating_ is above zero.
 * Compact erases them once the outermost loop has finished.
 */
#include "engine/tween/tweens.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "engine/log.h"

namespace engine {
namespace {

// Steps that add up to a duration in floating point still reach it.
constexpr double kTolerance = 1e-9;

double Eased(Ease ease, double t) {
  switch (ease) {
    case Ease::kLinear:
      return t;
    case Ease::kOutQuad:
      // Half the time covers 0.75 of the way.
      return 1 - (1 - t) * (1 - t);
  }
  return t;
}

// The signed turn in [-180, 180) that takes `from` to `to` in degrees.
float ShortestTurn(float from, float to) {
  // fmod keeps the sign, so the result lies between -360 and 360 and one correction is enough: 350
  // to 10 gives -340, then 20. A half turn from 0 to 180 comes out as -180.
  float turn = std::fmod(to - from, 360.0f);
  if (turn < -180.0f) turn += 360.0f;
  if (turn >= 180.0f) turn -= 360.0f;
  return turn;
}

}  // namespace

Tween& Tween::OnComplete(std::function<void()> completion) {
  // Looked up by id on each call, since entries_ may move its storage and a kept pointer would
  // dangle.
  if (owner_)
    if (auto* entry = owner_->Find(id_)) entry->completion = std::move(completion);
  return *this;
}

Tween& Tween::SetEase(Ease ease) {
  if (owner_)
    if (auto* entry = owner_->Find(id_)) entry->ease = ease;
  return *this;
}

void Tween::Complete() {
  if (!owner_) return;
  if (auto* entry = owner_->Find(id_)) {
    // Holds back compaction while the completion runs. If this call itself comes from inside a
    // loop, the count stays above zero and the Compact below leaves the work to that loop.
    ++owner_->iterating_;
    owner_->Finish(static_cast<size_t>(entry - owner_->entries_.data()));
    --owner_->iterating_;
    owner_->Compact();
  }
}

void Tween::Kill() {
  // Only marks the entry; it and its completion's captures stay in memory until the next
  // compaction.
  if (owner_)
    if (auto* entry = owner_->Find(id_)) entry->done = true;
}

void Tween::Pause() {
  if (owner_)
    if (auto* entry = owner_->Find(id_)) entry->paused = true;
}

void Tween::Resume() {
  if (owner_)
    if (auto* entry = owner_->Find(id_)) entry->paused = false;
}

bool Tween::active() const {
  return owner_ && owner_->Find(id_) != nullptr;
}

Tweens& Tweens::Get() {
  static Tweens tweens;
  return tweens;
}

Tween Tweens::Move(Transform& target, const glm::vec3& to, double seconds) {
  return Start(&target, Channel::kPosition, target.position(), to, seconds);
}

Tween Tweens::LocalMove(Transform& target, const glm::vec3& to, double seconds) {
  return Start(&target, Channel::kLocalPosition, target.local_position(), to, seconds);
}

Tween Tweens::Rotate(Transform& target, const glm::vec3& to_degrees, double seconds) {
  return Start(&target, Channel::kRotation, target.euler_angles(), to_degrees, seconds);
}

Tween Tweens::LocalRotate(Transform& target, const glm::vec3& to_degrees, double seconds) {
  return Start(&target, Channel::kLocalRotation, target.local_euler_angles(), to_degrees, seconds);
}

Tween Tweens::Scale(Transform& target, const glm::vec3& to, double seconds) {
  return Start(&target, Channel::kScale, target.local_scale(), to, seconds);
}

Tween Tweens::Timer(double seconds, Transform* target) {
  // Without a target the key is null, so the per-target calls do not match this timer.
  return Start(target, Channel::kNone, glm::vec3(0.0f), glm::vec3(0.0f), seconds);
}

Tween Tweens::Start(Transform* target, Channel channel, const glm::vec3& from, const glm::vec3& to,
                    double seconds) {
  Entry entry;
  entry.id = next_id_++;
  entry.key = target;
  entry.target = Ref<Transform>(target);
  entry.channel = channel;
  entry.from = from;
  // Angles turn the short way per axis, while other channels use the plain difference.
  if (channel == Channel::kRotation || channel == Channel::kLocalRotation)
    entry.change = {ShortestTurn(from.x, to.x), ShortestTurn(from.y, to.y),
                    ShortestTurn(from.z, to.z)};
  else
    entry.change = to - from;
  // A negative duration counts as zero. Such a tween ends on the next Advance with a step of zero
  // or more, before the division by duration is reached.
  entry.duration = std::max(seconds, 0.0);
  entries_.push_back(std::move(entry));
  return Tween(this, entries_.back().id);
}

int Tweens::Complete(const Transform& target) {
  ++iterating_;
  int completed = 0;
  // Tweens that the completions start are not part of this call.
  const size_t count = entries_.size();
  // Walks by index because a completion can grow entries_ and invalidate iterators.
  for (size_t i = 0; i < count; ++i) {
    // Paused tweens are completed too; the done test skips those that an earlier completion in
    // this loop has ended.
    if (entries_[i].done || entries_[i].key != &target) continue;
    Finish(i);
    ++completed;
  }
  --iterating_;
  Compact();
  return completed;
}

int Tweens::Kill(const Transform& target) {
  int killed = 0;
  for (auto& entry : entries_) {
    if (entry.done || entry.key != &target) continue;
    entry.done = true;
    ++killed;
  }
  Compact();
  return killed;
}

void Tweens::Pause(const Transform& target) {
  for (auto& entry : entries_)
    if (entry.key == &target) entry.paused = true;
}

void Tweens::Resume(const Transform& target) {
  for (auto& entry : entries_)
    if (entry.key == &target) entry.paused = false;
}

void Tweens::Advance(double seconds) {
  ++iterating_;
  const size_t count = entries_.size();
  for (size_t i = 0; i < count; ++i) {
    Entry& entry = entries_[i];
    if (entry.done || entry.paused) continue;
    entry.elapsed += seconds;
    // Ten steps of 0.1 add up to just under 1.0, yet end a one-second tween on the tenth.
    const bool ended = entry.elapsed + kTolerance >= entry.duration;
    if (ended) {
      Finish(i);  // may grow entries_: `entry` is not used after this
      continue;
    }
    if (!Apply(entry, entry.elapsed / entry.duration)) entry.done = true;
  }
  --iterating_;
  Compact();
}

void Tweens::Clear() {
  // Marking first makes this usable from a completion: the running loop then skips the remaining
  // entries and compacts afterwards.
  for (auto& entry : entries_) entry.done = true;
  Compact();
}

size_t Tweens::active_count() const {
  // Paused tweens count; ended ones awaiting compaction do not.
  return std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.done; });
}

Tweens::Entry* Tweens::Find(uint64_t id) {
  // Handles are mostly used on recent tweens, which sit at the back.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->id == id) return it->done ? nullptr : &*it;
  return nullptr;
}

bool Tweens::Apply(Entry& entry, double t) {
  // A timer without a target has nothing to lose; one with a target lasts as long as its Ref does.
  if (entry.channel == Channel::kNone) return entry.key == nullptr || entry.target;
  Transform* target = entry.target.get();
  if (!target) return false;
  // Angles may leave the 0 to 360 range here: 350 plus a turn of 20 ends at 370, the same
  // orientation as 10.
  const glm::vec3 value = entry.from + entry.change * static_cast<float>(Eased(entry.ease, t));
  switch (entry.channel) {
    case Channel::kPosition:
      target->set_position(value);
      break;
    case Channel::kLocalPosition:
      target->set_local_position(value);
      break;
    case Channel::kRotation:
      target->set_euler_angles(value);
      break;
    case Channel::kLocalRotation:
      target->set_local_euler_angles(value);
      break;
    case Channel::kScale:
      target->set_local_scale(value);
      break;
    case Channel::kNone:
      break;
  }
  return true;
}

void Tweens::Finish(size_t index) {
  Entry& entry = entries_[index];
  // Set before the completion runs, so completing the same tween from inside it cannot run it
  // twice.
  entry.done = true;
  if (!Apply(entry, 1.0)) return;  // the target is gone: nothing to complete
  // Moved out because the completion may start tweens, and growing entries_ would relocate the
  // function while it runs.
  auto completion = std::move(entry.completion);
  if (!completion) return;
  const Transform* target = entry.target.get();
  // Built beforehand, since the completion may destroy the target whose name the error message
  // needs.
  const std::string what = "completion of a tween of " +
                           (target ? "\"" + target->name() + "\"" : std::string("no object"));
  // An escaping exception would skip the callers' --iterating_, and Compact would then stop
  // erasing for good.
  try {
    completion();
  } catch (const std::exception& e) {
    Log::Error(what + " failed: " + e.what());
  } catch (...) {
    Log::Error(what + " failed with an unknown error");
  }
}

void Tweens::Compact() {
  // Erasing shifts later entries, which would break the indices of a loop still running.
  if (iterating_ > 0) return;
  std::erase_if(entries_, [](const Entry& e) { return e.done; });
}

}  // namespace engine

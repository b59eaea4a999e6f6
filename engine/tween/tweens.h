#pragma once

#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/object.h"
#include "engine/transform.h"

namespace engine {

// How a tween's progress in time maps to progress in value.
enum class Ease {
  kLinear,
  kOutQuad,  // the default: starts fast, slows into the end value
};

class Tweens;

// A handle to one running tween. It stays valid after the tween ends; every call on an ended
// tween does nothing.
class Tween {
 public:
  Tween() = default;

  // Runs once when the tween reaches its end or is completed at once; never after a kill.
  Tween& OnComplete(std::function<void()> completion);
  Tween& SetEase(Ease ease);
  // Jumps to the end value and runs the completion.
  void Complete();
  // Stops where it is, without the completion.
  void Kill();
  void Pause();
  void Resume();
  bool active() const;

 private:
  friend class Tweens;
  Tween(Tweens* owner, uint64_t id) : owner_(owner), id_(id) {}
  Tweens* owner_ = nullptr;
  uint64_t id_ = 0;
};

// The running tweens of transforms, advanced once a frame by the loop with the frame's time.
// A tween's start value is read when it is started. A tween whose target is destroyed ends
// without its completion. Main thread only.
class Tweens {
 public:
  static Tweens& Get();

  // World position.
  Tween Move(Transform& target, const glm::vec3& to, double seconds);
  Tween LocalMove(Transform& target, const glm::vec3& to, double seconds);
  // Euler angles in degrees; each angle turns the shortest way to its end value, so an angle
  // whose end equals its start does not move.
  Tween Rotate(Transform& target, const glm::vec3& to_degrees, double seconds);
  Tween LocalRotate(Transform& target, const glm::vec3& to_degrees, double seconds);
  Tween Scale(Transform& target, const glm::vec3& to, double seconds);
  // Changes nothing; ends after `seconds`. With a target it answers to that target's calls.
  Tween Timer(double seconds, Transform* target = nullptr);

  // Per target: every tween of `target` that is running when the call is made.
  // Returns the number of tweens completed.
  int Complete(const Transform& target);
  int Kill(const Transform& target);
  void Pause(const Transform& target);
  void Resume(const Transform& target);

  // Advances every unpaused tween by `seconds` and runs the completions of those that end.
  // Tweens started by a completion first advance on the next call.
  void Advance(double seconds);
  // Ends every tween without completions (scene teardown, tests).
  void Clear();
  size_t active_count() const;

 private:
  friend class Tween;
  enum class Channel { kPosition, kLocalPosition, kRotation, kLocalRotation, kScale, kNone };
  struct Entry {
    uint64_t id = 0;
    const Transform* key = nullptr;  // identity for the per-target calls
    Ref<Transform> target;
    Channel channel = Channel::kNone;
    glm::vec3 from{0.0f};
    glm::vec3 change{0.0f};
    double duration = 0;
    double elapsed = 0;
    Ease ease = Ease::kOutQuad;
    bool paused = false;
    bool done = false;
    std::function<void()> completion;
  };

  Tween Start(Transform* target, Channel channel, const glm::vec3& from, const glm::vec3& to,
              double seconds);
  Entry* Find(uint64_t id);
  // Writes the value at progress `t` in [0, 1]; false when the target is gone.
  static bool Apply(Entry& entry, double t);
  // Ends the entry at `index`: its end value, then its completion.
  void Finish(size_t index);
  void Compact();

  std::vector<Entry> entries_;
  uint64_t next_id_ = 1;
  int iterating_ = 0;  // > 0 while a loop walks entries_ by index: compaction waits
};

}  // namespace engine

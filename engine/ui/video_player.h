#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "engine/component.h"

namespace engine {

// A timed video: it plays for `duration` seconds of frame time and then raises its end notice.
// Nothing is decoded or drawn; the length is what the shell's flows depend on.
class VideoPlayer : public Copyable<VideoPlayer, Behaviour> {
 public:
  double duration = 0;
  bool play_on_create = true;

  bool is_playing() const { return playing_; }
  double time() const { return time_; }
  void Play();
  void Stop() { playing_ = false; }

  // Called once each time the video reaches its end. Returns an id for RemoveEndListener.
  int AddEndListener(std::function<void()> listener);
  void RemoveEndListener(int id);

 protected:
  void OnCreate() override;
  void OnFrame() override;

 private:
  bool playing_ = false;
  double time_ = 0;
  int next_listener_id_ = 1;
  std::vector<std::pair<int, std::function<void()>>> end_listeners_;
};

}  // namespace engine

/*
 * Adds up frame time while playing and, once it reaches the duration, stops and calls the end
 * listeners.
 */
#include "engine/ui/video_player.h"

#include <algorithm>

#include "engine/world.h"

namespace engine {

void VideoPlayer::Play() {
  playing_ = true;
  time_ = 0;
}

int VideoPlayer::AddEndListener(std::function<void()> listener) {
  end_listeners_.emplace_back(next_listener_id_, std::move(listener));
  return next_listener_id_++;
}

void VideoPlayer::RemoveEndListener(int id) {
  std::erase_if(end_listeners_, [id](const auto& entry) { return entry.first == id; });
}

void VideoPlayer::OnCreate() {
  if (play_on_create) Play();
}

void VideoPlayer::OnFrame() {
  if (!playing_) return;
  time_ += World::Get().clock().delta_time();
  if (time_ < duration) return;
  playing_ = false;
  // A copy is walked because a listener may add or remove listeners; playing_ is already false, so
  // one may also call Play again.
  const auto listeners = end_listeners_;
  for (const auto& [id, listener] : listeners) listener();
}

}  // namespace engine

#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/pcm.h"

namespace engine {

Voice::Voice(std::shared_ptr<const Pcm> pcm, bool loop, float gain)
    : pcm(std::move(pcm)), loop(loop), gain(gain) {}

void Mixer::Add(std::shared_ptr<Voice> voice) {
  std::lock_guard lock(handover_);
  added_.push_back(std::move(voice));
}

void Mixer::Mix(std::int16_t* out, int frames) {
  {
    std::lock_guard lock(handover_);
    for (auto& voice : added_) playing_.push_back(std::move(voice));
    added_.clear();
  }
  sum_.assign(static_cast<std::size_t>(frames) * 2, 0.0f);
  for (auto& voice : playing_)
    if (!voice->stopped.load(std::memory_order_relaxed)) MixVoice(*voice, frames);
  std::erase_if(playing_, [](const std::shared_ptr<Voice>& voice) {
    return voice->stopped.load(std::memory_order_relaxed) ||
           voice->finished.load(std::memory_order_relaxed);
  });
  for (std::size_t i = 0; i < sum_.size(); ++i)
    out[i] = static_cast<std::int16_t>(std::lround(std::clamp(sum_[i], -1.0f, 1.0f) * 32767.0f));
}

void Mixer::MixVoice(Voice& voice, int frames) {
  const Pcm& pcm = *voice.pcm;
  const std::size_t length = pcm.frames();
  if (length == 0 || pcm.frequency <= 0) {
    voice.finished = true;
    return;
  }
  // A gain that is not a number is silence, like one below 0.
  const float wanted = voice.gain.load(std::memory_order_relaxed);
  const float gain = wanted > 0 ? std::min(wanted, 1.0f) : 0.0f;
  const double step = static_cast<double>(pcm.frequency) / frequency_;
  const int channels = pcm.channels;
  const int right = channels > 1 ? 1 : 0;
  const float* samples = pcm.samples.data();
  double position = voice.position;
  for (int f = 0; f < frames; ++f) {
    if (position >= static_cast<double>(length)) {
      if (!voice.loop) {
        voice.finished = true;
        break;
      }
      position = std::fmod(position, static_cast<double>(length));
    }
    const auto at = static_cast<std::size_t>(position);
    const auto frac = static_cast<float>(position - static_cast<double>(at));
    // After the last frame comes the first again for a loop; otherwise the last one holds.
    const std::size_t next = at + 1 < length ? at + 1 : (voice.loop ? 0 : at);
    const float* a = samples + at * channels;
    const float* b = samples + next * channels;
    const float left0 = a[0], right0 = a[right], left1 = b[0], right1 = b[right];
    sum_[2 * f] += gain * (left0 + (left1 - left0) * frac);
    sum_[2 * f + 1] += gain * (right0 + (right1 - right0) * frac);
    position += step;
  }
  voice.position = position;
}

}  // namespace engine

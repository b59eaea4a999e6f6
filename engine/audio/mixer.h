#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

struct Pcm;

// One clip being played. The main thread creates it and changes gain and stop through the
// atomics; the mixer's thread alone moves the position.
struct Voice {
  Voice(std::shared_ptr<const Pcm> pcm, bool loop, float gain);

  const std::shared_ptr<const Pcm> pcm;
  const bool loop;
  std::atomic<float> gain;  // 0..1: volume times distance attenuation
  std::atomic<bool> stopped{false};
  std::atomic<bool> finished{false};  // set by the mixer when a clip that does not loop ends

  double position = 0;  // in the clip's frames; the mixer's thread only
};

// Sums the playing voices into interleaved 16-bit stereo at the device's rate: each voice is
// resampled linearly, mono clips go to both sides, clips of more channels play their first two,
// and the sum is clipped. Voices are handed over under a short lock; mixing runs without it.
class Mixer {
 public:
  explicit Mixer(int frequency) : frequency_(frequency) {}

  int frequency() const { return frequency_; }
  // Any thread.
  void Add(std::shared_ptr<Voice> voice);
  // The mixer's thread: fills `frames` stereo frames.
  void Mix(std::int16_t* out, int frames);

 private:
  void MixVoice(Voice& voice, int frames);

  const int frequency_;
  std::mutex handover_;
  std::vector<std::shared_ptr<Voice>> added_;  // under handover_
  std::vector<std::shared_ptr<Voice>> playing_;
  std::vector<float> sum_;
};

}  // namespace engine

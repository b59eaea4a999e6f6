#pragma once

#include <memory>
#include <vector>

namespace engine {

class AudioClipAsset;

// A clip's samples as the mixer reads them: interleaved floats in -1..1, at the clip's own
// channel count and rate.
struct Pcm {
  int channels = 0;
  int frequency = 0;
  std::vector<float> samples;

  std::size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
};

// Decodes the clip's WAV (8, 16, 24 or 32-bit integer, or 32-bit float) or Ogg Vorbis bytes.
// Throws std::runtime_error with the reason when the bytes do not decode.
std::shared_ptr<const Pcm> DecodePcm(const AudioClipAsset& clip);

}  // namespace engine

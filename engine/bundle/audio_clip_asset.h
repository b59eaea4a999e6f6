#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/bundle/asset.h"

namespace engine {

enum class AudioFormat { Wav, Ogg };

// An audio clip: its encoded file bytes, kept for playback, and what its header says.
class AudioClipAsset : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::AudioClip;

  struct Info {
    AudioFormat format = AudioFormat::Wav;
    int channels = 0;
    int frequency = 0;          // samples per second
    std::uint64_t samples = 0;  // per channel
  };

  AudioClipAsset(std::string name, Info info, std::vector<std::uint8_t> bytes);
  // Reads a WAV (RIFF, PCM or float) or Ogg Vorbis header; throws std::runtime_error when the
  // bytes are neither or the header is damaged.
  static std::shared_ptr<AudioClipAsset> Decode(std::string name,
                                                std::span<const std::uint8_t> bytes);

  AudioFormat format() const { return info_.format; }
  int channels() const { return info_.channels; }
  int frequency() const { return info_.frequency; }
  std::uint64_t samples() const { return info_.samples; }
  double length_seconds() const { return static_cast<double>(info_.samples) / info_.frequency; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  Info info_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace engine

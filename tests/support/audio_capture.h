#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/bundle/audio_clip_asset.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

// The audio device as SDL's disk driver: every buffer the mixer fills is appended to a file
// (16-bit stereo at engine::AudioOutput::kFrequency), paced about ten times faster than real
// time. Opens the device when made, closes it when it goes.
class DiskAudio {
 public:
  DiskAudio();
  ~DiskAudio();
  DiskAudio(const DiskAudio&) = delete;
  DiskAudio& operator=(const DiskAudio&) = delete;

  // Stereo frames the device has written so far.
  std::size_t Frames() const;
  // Waits until the device has written `frames` frames more than now (false after a generous
  // limit: the device stalled).
  bool Advance(std::size_t frames) const;
  // The left and right samples of frames [from, to).
  std::vector<std::int16_t> Samples(std::size_t from, std::size_t to) const;
  // What the device plays from now on: waits `skip` frames (the buffers mixed before the
  // change the test just made), then returns the samples of the next `frames` frames (a test
  // failure when the device stalls).
  std::vector<std::int16_t> Next(std::size_t frames, std::size_t skip = kSettleFrames) const;

  // Two of the device's buffers.
  static constexpr std::size_t kSettleFrames = 2048;

 private:
  TempDir dir_;
  std::filesystem::path file_;
};

// The largest absolute sample.
int Peak(const std::vector<std::int16_t>& samples);

// Clips made in memory: interleaved samples in -1..1 as a WAV file of `bits` bits (32 bits may
// be float), decoded as a bundle would decode it.
std::vector<std::uint8_t> WavBytes(int channels, int frequency, const std::vector<float>& samples,
                                   int bits = 16, bool is_float = false);
std::shared_ptr<engine::AudioClipAsset> WavClip(const std::string& name, int channels,
                                                int frequency, const std::vector<float>& samples);
// A mono sine of `hz` at `amplitude`, `seconds` long, at 44100 Hz.
std::shared_ptr<engine::AudioClipAsset> ToneClip(const std::string& name, double hz,
                                                 float amplitude, double seconds);
// A mono clip holding one value, `seconds` long, at `frequency`.
std::shared_ptr<engine::AudioClipAsset> LevelClip(const std::string& name, float level,
                                                  double seconds, int frequency = 44100);

}  // namespace testing_support

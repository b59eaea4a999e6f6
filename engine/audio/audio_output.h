#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace engine {

class AudioClipAsset;
class Mixer;
struct Pcm;
struct Voice;

// The process's sound output: one SDL audio device (16-bit stereo) fed by a Mixer on SDL's
// audio thread, opened on first use. When SDL can open no device it warns once and voices are
// dropped unheard; the players' state does not depend on it. Main thread, except where noted.
class AudioOutput {
 public:
  static constexpr int kFrequency = 44100;
  static constexpr int kBufferFrames = 1024;

  static AudioOutput& Get();
  ~AudioOutput();

  // Starts mixing a voice (opening the device first if it is not open).
  void Start(std::shared_ptr<Voice> voice);
  // The clip's samples, decoded once while the clip lives. Throws std::runtime_error when the
  // clip does not decode.
  std::shared_ptr<const Pcm> Samples(const std::shared_ptr<AudioClipAsset>& clip);
  // Whether a device is open (opening it if it was not tried yet).
  bool HasDevice();
  // Closes the device after the audio thread's last buffer; the next Start opens it again.
  void Close();

 private:
  AudioOutput() = default;
  void Open();

  struct Decoded {
    std::weak_ptr<AudioClipAsset> clip;
    std::shared_ptr<const Pcm> pcm;
  };

  bool tried_ = false;
  std::uint32_t device_ = 0;
  std::unique_ptr<Mixer> mixer_;
  std::map<const AudioClipAsset*, Decoded> decoded_;
};

}  // namespace engine

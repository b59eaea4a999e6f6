#pragma once

#include <memory>

#include "engine/component.h"

namespace engine {

class AudioClipAsset;
struct Voice;

// How a 3D sound fades with its distance from the listener.
enum class RollOff {
  Logarithmic,  // min_distance / distance
  Linear,       // from full at min_distance to silent at max_distance
};

// An audio player: plays its clip once or looping at a volume. Its state follows the frame
// clock, not the device: a clip that does not loop stops playing once its length of frame time
// has passed since Play, whether or not a device is there to hear it.
class AudioSource : public Copyable<AudioSource, Behaviour> {
 public:
  AudioSource() = default;
  AudioSource(const AudioSource& other);
  ~AudioSource() override;

  std::shared_ptr<AudioClipAsset> clip;
  bool loop = false;
  bool play_on_create = true;  // starts its clip when the component is created
  // 0: heard alike everywhere; 1: fully attenuated by the distance from the listener (the
  // frontmost camera); in between, a mix of both.
  float spatial_blend = 0;
  RollOff roll_off = RollOff::Logarithmic;
  float min_distance = 1;
  float max_distance = 500;

  float volume() const { return volume_; }
  // Kept as given; the sound is heard at the volume clamped to 0..1 (NaN: silence).
  void set_volume(float volume);

  // Plays the clip from its start (restarting it when it plays). A clip that does not decode
  // is logged as an error naming it, and nothing plays.
  void Play();
  void Stop();
  bool is_playing() const;

  // The distance factor, 0..1, of a listener `distance` away.
  float Attenuation(float distance) const;

 protected:
  void OnCreate() override;
  void OnFrame() override;
  void OnDestroy() override;

 private:
  float Gain() const;

  float volume_ = 1;
  std::shared_ptr<Voice> voice_;
  bool playing_ = false;
  double started_at_ = 0;  // frame clock seconds
  double length_ = 0;      // seconds
};

}  // namespace engine

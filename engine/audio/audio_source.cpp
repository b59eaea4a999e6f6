#include "engine/audio/audio_source.h"

#include <algorithm>
#include <stdexcept>

#include <glm/geometric.hpp>

#include "engine/audio/audio_output.h"
#include "engine/audio/mixer.h"
#include "engine/bundle/audio_clip_asset.h"
#include "engine/log.h"
#include "engine/physics/camera.h"
#include "engine/scene_object.h"
#include "engine/world.h"

namespace engine {

AudioSource::AudioSource(const AudioSource& other)
    : Copyable(other),
      clip(other.clip),
      loop(other.loop),
      play_on_create(other.play_on_create),
      spatial_blend(other.spatial_blend),
      roll_off(other.roll_off),
      min_distance(other.min_distance),
      max_distance(other.max_distance),
      volume_(other.volume_) {}

AudioSource::~AudioSource() {
  if (voice_) voice_->stopped = true;
}

void AudioSource::set_volume(float volume) {
  volume_ = volume;
  if (voice_) voice_->gain = Gain();
}

void AudioSource::Play() {
  Stop();
  if (!clip) return;
  std::shared_ptr<const Pcm> pcm;
  try {
    pcm = AudioOutput::Get().Samples(clip);
  } catch (const std::runtime_error& error) {
    Log::Error("audio clip \"" + clip->name() + "\" does not decode: " + error.what() +
               "; it is not played");
    return;
  }
  playing_ = true;
  started_at_ = World::Get().clock().time();
  length_ = clip->length_seconds();
  voice_ = std::make_shared<Voice>(std::move(pcm), loop, Gain());
  AudioOutput::Get().Start(voice_);
}

void AudioSource::Stop() {
  if (voice_) voice_->stopped = true;
  voice_.reset();
  playing_ = false;
}

bool AudioSource::is_playing() const {
  if (!playing_) return false;
  return loop || World::Get().clock().time() - started_at_ < length_;
}

float AudioSource::Attenuation(float distance) const {
  const float near = std::max(min_distance, 1e-3f);
  const float far = std::max(max_distance, near);
  const float d = std::clamp(distance, near, far);
  if (roll_off == RollOff::Linear) return far > near ? (far - d) / (far - near) : 1.0f;
  return near / d;
}

float AudioSource::Gain() const {
  const float volume = volume_ > 0 ? std::min(volume_, 1.0f) : 0.0f;  // NaN too is silence
  const float blend = std::clamp(spatial_blend, 0.0f, 1.0f);
  if (blend == 0) return volume;
  const std::vector<Camera*> cameras = Camera::AllCameras();
  const glm::vec3 listener =
      cameras.empty() ? glm::vec3(0) : cameras.front()->transform().position();
  const float attenuation = Attenuation(glm::distance(transform().position(), listener));
  return volume * (1 - blend + blend * attenuation);
}

void AudioSource::OnCreate() {
  if (play_on_create) Play();
}

// A voice whose clip has ended by the clock is not cut: the device plays out what it has not
// played yet (in stepped runs the clock is usually ahead of it).
void AudioSource::OnFrame() {
  if (voice_ && spatial_blend != 0) voice_->gain = Gain();
}

void AudioSource::OnDestroy() {
  Stop();
}

}  // namespace engine

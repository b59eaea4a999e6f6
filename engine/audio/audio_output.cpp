#include "engine/audio/audio_output.h"

#include <SDL.h>

#include "engine/audio/mixer.h"
#include "engine/audio/pcm.h"
#include "engine/bundle/audio_clip_asset.h"
#include "engine/log.h"

namespace engine {
namespace {

void MixInto(void* mixer, Uint8* stream, int bytes) {
  static_cast<Mixer*>(mixer)->Mix(reinterpret_cast<std::int16_t*>(stream),
                                  bytes / static_cast<int>(2 * sizeof(std::int16_t)));
}

}  // namespace

AudioOutput& AudioOutput::Get() {
  static AudioOutput output;
  return output;
}

AudioOutput::~AudioOutput() {
  Close();
}

void AudioOutput::Open() {
  tried_ = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Warning(std::string("no audio device: ") + SDL_GetError() + "; sounds are not heard");
    return;
  }
  auto mixer = std::make_unique<Mixer>(kFrequency);
  SDL_AudioSpec wanted{};
  wanted.freq = kFrequency;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = kBufferFrames;
  wanted.callback = MixInto;
  wanted.userdata = mixer.get();
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts to whatever the device really takes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device_ == 0) {
    Log::Warning(std::string("no audio device: ") + SDL_GetError() + "; sounds are not heard");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  mixer_ = std::move(mixer);
  SDL_PauseAudioDevice(device_, 0);
}

bool AudioOutput::HasDevice() {
  if (!tried_) Open();
  return device_ != 0;
}

void AudioOutput::Start(std::shared_ptr<Voice> voice) {
  if (HasDevice()) mixer_->Add(std::move(voice));
}

std::shared_ptr<const Pcm> AudioOutput::Samples(const std::shared_ptr<AudioClipAsset>& clip) {
  auto found = decoded_.find(clip.get());
  if (found != decoded_.end() && found->second.clip.lock() == clip) return found->second.pcm;
  std::erase_if(decoded_, [](const auto& entry) { return entry.second.clip.expired(); });
  auto pcm = DecodePcm(*clip);
  decoded_[clip.get()] = Decoded{clip, pcm};
  return pcm;
}

void AudioOutput::Close() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);  // waits for the running callback
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  device_ = 0;
  mixer_.reset();
  tried_ = false;
}

}  // namespace engine

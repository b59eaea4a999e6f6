#include "engine/bundle/audio_clip_asset.h"

#include <climits>
#include <stdexcept>

#include "engine/bundle/audio_formats.h"

namespace engine {
namespace {

// libvorbisfile reads the headers (and finds the length from the last page); it frees what it
// allocated for a stream it refuses.
AudioClipAsset::Info ReadOgg(std::span<const std::uint8_t> bytes) {
  audio_formats::MemoryStream stream{bytes};
  OggVorbis_File file;
  if (const int error = audio_formats::OpenOgg(stream, file); error != 0)
    throw std::runtime_error("unreadable Ogg Vorbis stream (error " + std::to_string(error) + ")");
  const vorbis_info* header = ov_info(&file, -1);
  const ogg_int64_t samples = ov_pcm_total(&file, -1);
  AudioClipAsset::Info info{AudioFormat::Ogg};
  info.channels = header ? header->channels : 0;
  info.frequency =
      header && header->rate > 0 && header->rate <= INT_MAX ? static_cast<int>(header->rate) : 0;
  info.samples = samples > 0 ? static_cast<std::uint64_t>(samples) : 0;
  ov_clear(&file);
  if (info.channels <= 0 || info.frequency <= 0)
    throw std::runtime_error("Ogg Vorbis header names no channels or rate");
  return info;
}

}  // namespace

AudioClipAsset::AudioClipAsset(std::string name, Info info, std::vector<std::uint8_t> bytes)
    : Asset(kKind, std::move(name)), info_(info), bytes_(std::move(bytes)) {}

std::shared_ptr<AudioClipAsset> AudioClipAsset::Decode(std::string name,
                                                       std::span<const std::uint8_t> bytes) {
  Info info;
  if (audio_formats::IsWav(bytes))
    info = audio_formats::ReadWav(bytes).info;
  else if (audio_formats::IsOgg(bytes))
    info = ReadOgg(bytes);
  else
    throw std::runtime_error("not a WAV or Ogg Vorbis file");
  return std::make_shared<AudioClipAsset>(std::move(name), info,
                                          std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace engine

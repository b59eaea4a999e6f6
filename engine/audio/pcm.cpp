#include "engine/audio/pcm.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>

#include "engine/bundle/audio_clip_asset.h"
#include "engine/bundle/audio_formats.h"

namespace engine {
namespace {

// One little-endian sample of `bits` bits at p, as a float in -1..1.
float WavSample(const std::uint8_t* p, int bits, bool is_float) {
  switch (bits) {
    case 8:
      return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16:
      return static_cast<std::int16_t>(p[0] | (p[1] << 8)) / 32768.0f;
    case 24: {
      const std::uint32_t raw = p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
      return static_cast<std::int32_t>(raw << 8) / 2147483648.0f;
    }
    default: {
      const std::uint32_t raw =
          p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
      if (!is_float) return static_cast<std::int32_t>(raw) / 2147483648.0f;
      float f;
      std::memcpy(&f, &raw, sizeof f);
      return f == f ? std::clamp(f, -1.0f, 1.0f) : 0.0f;  // NaN samples are silence
    }
  }
}

std::shared_ptr<Pcm> DecodeWav(std::span<const std::uint8_t> bytes) {
  const audio_formats::WavLayout layout = audio_formats::ReadWav(bytes);
  if (layout.bits != 8 && layout.bits != 16 && layout.bits != 24 && layout.bits != 32)
    throw std::runtime_error("WAV samples of " + std::to_string(layout.bits) +
                             " bits are not supported");
  if (layout.is_float && layout.bits != 32)
    throw std::runtime_error("WAV float samples must have 32 bits");
  const std::size_t width = layout.bits / 8;
  const auto channels = static_cast<std::size_t>(layout.info.channels);
  // The frame size is the header's; each frame's first `channels` samples are read.
  const std::size_t frame_bytes =
      std::max(width * channels, layout.info.samples ? layout.data_size / layout.info.samples : 0);
  auto pcm = std::make_shared<Pcm>();
  pcm->channels = layout.info.channels;
  pcm->frequency = layout.info.frequency;
  pcm->samples.reserve(layout.info.samples * channels);
  for (std::size_t at = 0; at + frame_bytes <= layout.data_size; at += frame_bytes)
    for (std::size_t c = 0; c < channels; ++c)
      pcm->samples.push_back(WavSample(bytes.data() + layout.data_offset + at + c * width,
                                       layout.bits, layout.is_float));
  return pcm;
}

// Clears the opened Ogg file however the decoding ends (libvorbisfile keeps pointers into the
// structure, so it stays where it was opened).
struct OpenedOgg {
  OggVorbis_File file;
  bool open = false;
  ~OpenedOgg() {
    if (open) ov_clear(&file);
  }
};

std::shared_ptr<Pcm> DecodeOgg(std::span<const std::uint8_t> bytes) {
  audio_formats::MemoryStream stream{bytes};
  OpenedOgg ogg;
  if (const int error = audio_formats::OpenOgg(stream, ogg.file); error != 0)
    throw std::runtime_error("unreadable Ogg Vorbis stream (error " + std::to_string(error) + ")");
  ogg.open = true;
  const vorbis_info* header = ov_info(&ogg.file, -1);
  if (!header || header->channels <= 0 || header->rate <= 0)
    throw std::runtime_error("Ogg Vorbis header names no channels or rate");
  auto pcm = std::make_shared<Pcm>();
  pcm->channels = header->channels;
  pcm->frequency = static_cast<int>(std::min<long>(header->rate, 1 << 20));
  int section = 0;
  for (;;) {
    float** channels = nullptr;
    const long frames = ov_read_float(&ogg.file, &channels, 4096, &section);
    if (frames == 0) break;
    if (frames == OV_HOLE) continue;  // a gap in the stream: the samples around it still play
    if (frames < 0)
      throw std::runtime_error("damaged Ogg Vorbis data (error " + std::to_string(frames) + ")");
    // A chained stream may change its layout; the first one is kept.
    const vorbis_info* now = ov_info(&ogg.file, section);
    const int present = now ? now->channels : 0;
    for (long f = 0; f < frames; ++f)
      for (int c = 0; c < pcm->channels; ++c)
        pcm->samples.push_back(c < present ? std::clamp(channels[c][f], -1.0f, 1.0f) : 0.0f);
  }
  return pcm;
}

}  // namespace

std::shared_ptr<const Pcm> DecodePcm(const AudioClipAsset& clip) {
  const std::span<const std::uint8_t> bytes = clip.bytes();
  if (audio_formats::IsWav(bytes)) return DecodeWav(bytes);
  if (audio_formats::IsOgg(bytes)) return DecodeOgg(bytes);
  throw std::runtime_error("not a WAV or Ogg Vorbis file");
}

}  // namespace engine

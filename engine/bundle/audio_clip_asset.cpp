#include "engine/bundle/audio_clip_asset.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace engine {
namespace {

std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

bool StartsWith(std::span<const std::uint8_t> bytes, const char* magic, std::size_t at = 0) {
  const std::size_t n = std::strlen(magic);
  return bytes.size() >= at + n && std::memcmp(bytes.data() + at, magic, n) == 0;
}

// Walks the RIFF chunks for "fmt " and "data"; chunk sizes are clamped to the bytes present so
// a truncated file still reports the samples it really holds.
AudioClipAsset::Info ReadWav(std::span<const std::uint8_t> bytes) {
  AudioClipAsset::Info info{AudioFormat::Wav};
  std::uint16_t block_align = 0;
  bool have_format = false, have_data = false;
  std::uint64_t data_bytes = 0;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::uint8_t* chunk = bytes.data() + at;
    const std::uint64_t declared = Le32(chunk + 4);
    const std::uint64_t present = std::min<std::uint64_t>(declared, bytes.size() - at - 8);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (present < 16) throw std::runtime_error("WAV format chunk is too short");
      const std::uint16_t tag = Le16(chunk + 8);
      if (tag != 1 && tag != 3 && tag != 0xFFFE)
        throw std::runtime_error("WAV encoding " + std::to_string(tag) + " is not PCM or float");
      info.channels = Le16(chunk + 10);
      const std::uint32_t rate = Le32(chunk + 12);
      info.frequency = rate > INT_MAX ? 0 : static_cast<int>(rate);
      block_align = Le16(chunk + 20);
      have_format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data_bytes = present;
      have_data = true;
    }
    at += 8 + present + (present & 1);
  }
  if (!have_format) throw std::runtime_error("WAV file has no format chunk");
  if (!have_data) throw std::runtime_error("WAV file has no data chunk");
  if (info.channels <= 0 || info.frequency <= 0 || block_align == 0)
    throw std::runtime_error("WAV header names no channels, rate or frame size");
  info.samples = data_bytes / block_align;
  return info;
}

AudioClipAsset::Info ReadOgg(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > INT_MAX) throw std::runtime_error("OGG file too large");
  int error = 0;
  stb_vorbis* vorbis =
      stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &error, nullptr);
  if (!vorbis)
    throw std::runtime_error("unreadable Ogg Vorbis stream (error " + std::to_string(error) + ")");
  const stb_vorbis_info header = stb_vorbis_get_info(vorbis);
  const unsigned samples = stb_vorbis_stream_length_in_samples(vorbis);
  stb_vorbis_close(vorbis);
  AudioClipAsset::Info info{AudioFormat::Ogg};
  info.channels = header.channels;
  info.frequency = header.sample_rate > INT_MAX ? 0 : static_cast<int>(header.sample_rate);
  info.samples = samples;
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
  if (StartsWith(bytes, "RIFF") && StartsWith(bytes, "WAVE", 8))
    info = ReadWav(bytes);
  else if (StartsWith(bytes, "OggS"))
    info = ReadOgg(bytes);
  else
    throw std::runtime_error("not a WAV or Ogg Vorbis file");
  return std::make_shared<AudioClipAsset>(std::move(name), info,
                                          std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace engine

#include "engine/bundle/audio_formats.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace engine::audio_formats {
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

std::size_t ReadStream(void* out, std::size_t size, std::size_t count, void* source) {
  auto* stream = static_cast<MemoryStream*>(source);
  if (size == 0) return 0;
  const std::size_t items = std::min(count, (stream->bytes.size() - stream->at) / size);
  std::memcpy(out, stream->bytes.data() + stream->at, items * size);
  stream->at += items * size;
  return items;
}

int SeekStream(void* source, ogg_int64_t offset, int whence) {
  auto* stream = static_cast<MemoryStream*>(source);
  const auto size = static_cast<ogg_int64_t>(stream->bytes.size());
  const ogg_int64_t base = whence == SEEK_SET   ? 0
                           : whence == SEEK_CUR ? static_cast<ogg_int64_t>(stream->at)
                                                : size;
  if (offset < -base || offset > size - base) return -1;
  stream->at = static_cast<std::size_t>(base + offset);
  return 0;
}

long TellStream(void* source) {
  return static_cast<long>(static_cast<MemoryStream*>(source)->at);
}

}  // namespace

bool IsWav(std::span<const std::uint8_t> bytes) {
  return StartsWith(bytes, "RIFF") && StartsWith(bytes, "WAVE", 8);
}

bool IsOgg(std::span<const std::uint8_t> bytes) {
  return StartsWith(bytes, "OggS");
}

WavLayout ReadWav(std::span<const std::uint8_t> bytes) {
  WavLayout layout;
  layout.info.format = AudioFormat::Wav;
  std::uint16_t block_align = 0;
  bool have_format = false, have_data = false;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::uint8_t* chunk = bytes.data() + at;
    const std::uint64_t declared = Le32(chunk + 4);
    const std::uint64_t present = std::min<std::uint64_t>(declared, bytes.size() - at - 8);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (present < 16) throw std::runtime_error("WAV format chunk is too short");
      std::uint16_t tag = Le16(chunk + 8);
      // The extensible form names its encoding in the first two bytes of its sub-format.
      if (tag == 0xFFFE && present >= 26) tag = Le16(chunk + 32);
      if (tag != 1 && tag != 3)
        throw std::runtime_error("WAV encoding " + std::to_string(tag) + " is not PCM or float");
      layout.is_float = tag == 3;
      layout.info.channels = Le16(chunk + 10);
      const std::uint32_t rate = Le32(chunk + 12);
      layout.info.frequency = rate > INT_MAX ? 0 : static_cast<int>(rate);
      block_align = Le16(chunk + 20);
      layout.bits = Le16(chunk + 22);
      have_format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      layout.data_offset = at + 8;
      layout.data_size = present;
      have_data = true;
    }
    at += 8 + present + (present & 1);
  }
  if (!have_format) throw std::runtime_error("WAV file has no format chunk");
  if (!have_data) throw std::runtime_error("WAV file has no data chunk");
  if (layout.info.channels <= 0 || layout.info.frequency <= 0 || block_align == 0)
    throw std::runtime_error("WAV header names no channels, rate or frame size");
  layout.info.samples = layout.data_size / block_align;
  layout.data_size = layout.info.samples * block_align;
  return layout;
}

int OpenOgg(MemoryStream& stream, OggVorbis_File& file) {
  const ov_callbacks callbacks{ReadStream, SeekStream, nullptr, TellStream};
  return ov_open_callbacks(&stream, &file, nullptr, 0, callbacks);
}

}  // namespace engine::audio_formats

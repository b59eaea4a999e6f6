/*
 * Recognises WAV and Ogg Vorbis files by their leading bytes and extracts channel count, sample
 * rate and length without decoding the audio for playback. WAV headers are walked by hand, while
 * Ogg streams go through libvorbisfile with callbacks over the bytes in memory. Decode picks the
 * reader, which throws on a header it cannot use, and then stores the facts with a copy of the
 * encoded file.
 */
#include "engine/bundle/audio_clip_asset.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <vorbis/vorbisfile.h>

namespace engine {
namespace {

std::uint32_t Le32(const std::uint8_t* p) {
  // The top byte is widened to unsigned before shifting because a value of 0x80 or more would
  // reach the sign bit of int. Bytes 44 AC 00 00 give 0xAC44, which is 44100.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

bool StartsWith(std::span<const std::uint8_t> bytes, const char* magic, std::size_t at = 0) {
  const std::size_t n = std::strlen(magic);
  // The size test comes first, so input shorter than the magic gives false instead of being read
  // past its end.
  return bytes.size() >= at + n && std::memcmp(bytes.data() + at, magic, n) == 0;
}

// Walks the RIFF chunks for "fmt " and "data"; chunk sizes are clamped to the bytes present so
// a truncated file still reports the samples it really holds.
AudioClipAsset::Info ReadWav(std::span<const std::uint8_t> bytes) {
  AudioClipAsset::Info info{AudioFormat::Wav};
  std::uint16_t block_align = 0;
  bool have_format = false, have_data = false;
  std::uint64_t data_bytes = 0;
  // Skips "RIFF", the file size and "WAVE"; Decode has already checked that these 12 bytes exist.
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::uint8_t* chunk = bytes.data() + at;
    const std::uint64_t declared = Le32(chunk + 4);
    // The loop condition guarantees room for the 8-byte chunk header, so this subtraction cannot
    // wrap.
    const std::uint64_t present = std::min<std::uint64_t>(declared, bytes.size() - at - 8);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (present < 16) throw std::runtime_error("WAV format chunk is too short");
      const std::uint16_t tag = Le16(chunk + 8);
      if (tag != 1 && tag != 3 && tag != 0xFFFE)
        throw std::runtime_error("WAV encoding " + std::to_string(tag) + " is not PCM or float");
      info.channels = Le16(chunk + 10);
      const std::uint32_t rate = Le32(chunk + 12);
      // A rate that does not fit an int becomes 0, which the check after the loop rejects.
      info.frequency = rate > INT_MAX ? 0 : static_cast<int>(rate);
      block_align = Le16(chunk + 20);
      have_format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data_bytes = present;
      have_data = true;
    }
    // Chunks are padded to even length. A 5-byte body at offset 12 puts the next chunk at 12 + 8 +
    // 5 + 1 = 26. A missing final pad byte may carry the offset one past the end, which simply
    // stops the loop.
    at += 8 + present + (present & 1);
  }
  if (!have_format) throw std::runtime_error("WAV file has no format chunk");
  if (!have_data) throw std::runtime_error("WAV file has no data chunk");
  if (info.channels <= 0 || info.frequency <= 0 || block_align == 0)
    throw std::runtime_error("WAV header names no channels, rate or frame size");
  // A frame holds one sample for each channel, so 176400 bytes with a frame size of 4 give 44100
  // samples. A partial last frame is dropped.
  info.samples = data_bytes / block_align;
  return info;
}

// An Ogg stream in memory, read through libvorbisfile's callbacks.
struct MemoryStream {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

std::size_t ReadStream(void* out, std::size_t size, std::size_t count, void* source) {
  auto* stream = static_cast<MemoryStream*>(source);
  if (size == 0) return 0;
  // Copies whole items only, as fread does. SeekStream keeps the position within the stream, so
  // the remaining size cannot wrap.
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
  // Compares the offset with the distances to both ends rather than adding first, which could
  // overflow. At position 40 of 100 bytes, a relative seek accepts -40 to 60; the end itself is a
  // valid position.
  if (offset < -base || offset > size - base) return -1;
  stream->at = static_cast<std::size_t>(base + offset);
  return 0;
}

long TellStream(void* source) {
  return static_cast<long>(static_cast<MemoryStream*>(source)->at);
}

// libvorbisfile reads the headers (and finds the length from the last page); it frees what it
// allocated for a stream it refuses.
AudioClipAsset::Info ReadOgg(std::span<const std::uint8_t> bytes) {
  MemoryStream stream{bytes};
  OggVorbis_File file;
  // The close callback is null because the bytes belong to the caller and there is nothing to
  // close.
  const ov_callbacks callbacks{ReadStream, SeekStream, nullptr, TellStream};
  if (const int error = ov_open_callbacks(&stream, &file, nullptr, 0, callbacks); error != 0)
    throw std::runtime_error("unreadable Ogg Vorbis stream (error " + std::to_string(error) + ")");
  const vorbis_info* header = ov_info(&file, -1);
  const ogg_int64_t samples = ov_pcm_total(&file, -1);
  AudioClipAsset::Info info{AudioFormat::Ogg};
  info.channels = header ? header->channels : 0;
  info.frequency =
      header && header->rate > 0 && header->rate <= INT_MAX ? static_cast<int>(header->rate) : 0;
  // ov_pcm_total reports failure as a negative number, which would become a huge count if cast to
  // unsigned.
  info.samples = samples > 0 ? static_cast<std::uint64_t>(samples) : 0;
  // The header points into memory owned by the file, so its values are copied out first. Clearing
  // before the check below also keeps a throw from leaking the decoder.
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
  if (StartsWith(bytes, "RIFF") && StartsWith(bytes, "WAVE", 8))
    info = ReadWav(bytes);
  else if (StartsWith(bytes, "OggS"))
    info = ReadOgg(bytes);
  else
    throw std::runtime_error("not a WAV or Ogg Vorbis file");
  // The span only borrows the caller's memory, so the asset takes its own copy.
  return std::make_shared<AudioClipAsset>(std::move(name), info,
                                          std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace engine

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <vorbis/vorbisfile.h>

#include "engine/bundle/audio_clip_asset.h"

// The two audio file formats as the clip asset (headers) and the player (samples) read them.
namespace engine::audio_formats {

bool IsWav(std::span<const std::uint8_t> bytes);
bool IsOgg(std::span<const std::uint8_t> bytes);

// Where a WAV file's samples are and how they are stored.
struct WavLayout {
  AudioClipAsset::Info info;
  int bits = 0;           // per sample: 8, 16, 24 or 32
  bool is_float = false;  // 32-bit float samples rather than integers
  std::size_t data_offset = 0;
  std::size_t data_size = 0;  // whole frames only
};
// Walks the RIFF chunks for "fmt " and "data"; chunk sizes are clamped to the bytes present so
// a truncated file still reports the samples it really holds. Throws std::runtime_error when the
// file is not PCM or float or its header is damaged.
WavLayout ReadWav(std::span<const std::uint8_t> bytes);

// An Ogg stream in memory, read through libvorbisfile's callbacks.
struct MemoryStream {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};
// ov_open_callbacks over the stream: 0, or libvorbisfile's error (it then frees what it
// allocated, and `file` must not be cleared).
int OpenOgg(MemoryStream& stream, OggVorbis_File& file);

}  // namespace engine::audio_formats

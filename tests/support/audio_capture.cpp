#include "tests/support/audio_capture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numbers>
#include <thread>

#include <gtest/gtest.h>

#include "engine/audio/audio_output.h"

namespace testing_support {
namespace {

constexpr std::size_t kFrameBytes = 2 * sizeof(std::int16_t);

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

DiskAudio::DiskAudio() : file_(dir_.path() / "device.raw") {
  engine::AudioOutput::Get().Close();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "2", 1);    // milliseconds per buffer of about 23
  engine::AudioOutput::Get().HasDevice();  // opens it
}

DiskAudio::~DiskAudio() {
  engine::AudioOutput::Get().Close();
}

std::size_t DiskAudio::Frames() const {
  std::error_code error;
  const auto size = std::filesystem::file_size(file_, error);
  return error ? 0 : size / kFrameBytes;
}

bool DiskAudio::Advance(std::size_t frames) const {
  const std::size_t target = Frames() + frames;
  for (int i = 0; i < 20000; ++i) {
    if (Frames() >= target) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

std::vector<std::int16_t> DiskAudio::Samples(std::size_t from, std::size_t to) const {
  std::vector<std::int16_t> samples(2 * (to - from));
  std::ifstream in(file_, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from * kFrameBytes));
  in.read(reinterpret_cast<char*>(samples.data()),
          static_cast<std::streamsize>(samples.size() * sizeof(std::int16_t)));
  samples.resize(static_cast<std::size_t>(in.gcount()) / sizeof(std::int16_t));
  return samples;
}

std::vector<std::int16_t> DiskAudio::Next(std::size_t frames, std::size_t skip) const {
  const std::size_t from = Frames() + skip;
  if (!Advance(skip + frames)) {
    ADD_FAILURE() << "the audio device wrote nothing more";
    return {};
  }
  return Samples(from, from + frames);
}

int Peak(const std::vector<std::int16_t>& samples) {
  int peak = 0;
  for (std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

std::vector<std::uint8_t> WavBytes(int channels, int frequency, const std::vector<float>& samples,
                                   int bits, bool is_float) {
  const std::uint32_t width = bits / 8;
  const auto data_size = static_cast<std::uint32_t>(samples.size() * width);
  std::vector<std::uint8_t> out;
  for (char c : std::string("RIFF")) out.push_back(c);
  Put32(out, 36 + data_size);
  for (char c : std::string("WAVEfmt ")) out.push_back(c);
  Put32(out, 16);
  Put16(out, is_float ? 3 : 1);
  Put16(out, channels);
  Put32(out, frequency);
  Put32(out, frequency * channels * width);
  Put16(out, channels * width);
  Put16(out, bits);
  for (char c : std::string("data")) out.push_back(c);
  Put32(out, data_size);
  for (float s : samples) {
    std::uint32_t raw = 0;
    if (is_float) {
      std::memcpy(&raw, &s, sizeof raw);
    } else if (bits == 8) {
      raw = static_cast<std::uint32_t>(std::lround(s * 127.0f) + 128);
    } else {
      const double scale = std::ldexp(1.0, bits - 1) - 1;
      raw = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(s * scale)));
    }
    for (std::uint32_t b = 0; b < width; ++b) out.push_back((raw >> (8 * b)) & 0xFF);
  }
  return out;
}

std::shared_ptr<engine::AudioClipAsset> WavClip(const std::string& name, int channels,
                                                int frequency, const std::vector<float>& samples) {
  return engine::AudioClipAsset::Decode(name, WavBytes(channels, frequency, samples));
}

std::shared_ptr<engine::AudioClipAsset> ToneClip(const std::string& name, double hz,
                                                 float amplitude, double seconds) {
  std::vector<float> samples(static_cast<std::size_t>(seconds * 44100));
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * i / 44100));
  return WavClip(name, 1, 44100, samples);
}

std::shared_ptr<engine::AudioClipAsset> LevelClip(const std::string& name, float level,
                                                  double seconds, int frequency) {
  return WavClip(name, 1, frequency,
                 std::vector<float>(static_cast<std::size_t>(seconds * frequency), level));
}

}  // namespace testing_support

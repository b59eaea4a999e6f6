// The audio thread's work: the mixer filling device buffers while 16 effects play at once
// (half of them at another rate than the device's, so resampled). The counter "cpu_share" is
// the mixing time per second of audio: 0.01 means the audio thread is busy 1% of the time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/audio_output.h"
#include "engine/audio/mixer.h"
#include "engine/audio/pcm.h"

namespace {

std::shared_ptr<const engine::Pcm> Noise(int channels, int frequency, double seconds) {
  auto pcm = std::make_shared<engine::Pcm>();
  pcm->channels = channels;
  pcm->frequency = frequency;
  pcm->samples.resize(static_cast<std::size_t>(seconds * frequency) * channels);
  for (std::size_t i = 0; i < pcm->samples.size(); ++i)
    pcm->samples[i] = 0.2f * static_cast<float>(std::sin(0.37 * static_cast<double>(i)));
  return pcm;
}

void BM_MixEffects(benchmark::State& state) {
  const int effects = static_cast<int>(state.range(0));
  constexpr int kFrames = engine::AudioOutput::kBufferFrames;
  engine::Mixer mixer(engine::AudioOutput::kFrequency);
  for (int i = 0; i < effects; ++i) {
    const int frequency = i % 2 ? 22050 : engine::AudioOutput::kFrequency;
    // Looping, so that every effect is still playing in every buffer.
    mixer.Add(std::make_shared<engine::Voice>(Noise(1 + i % 2, frequency, 1.0), true, 0.5f));
  }
  std::vector<std::int16_t> buffer(2 * kFrames);
  for (auto _ : state) {
    mixer.Mix(buffer.data(), kFrames);
    benchmark::DoNotOptimize(buffer.data());
  }
  const double audio_seconds =
      static_cast<double>(kFrames) / engine::AudioOutput::kFrequency * state.iterations();
  state.counters["cpu_share"] =
      benchmark::Counter(audio_seconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixEffects)->Arg(16);

}  // namespace

// Opening a bundle and loading 100 small assets from it, against reading the same bytes from
// 100 plain files: the per-asset cost of the container and the ratio of the two in one run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/bundle/bundle.h"
#include "engine/bundle/bundle_format.h"
#include "engine/bundle/bundle_writer.h"
#include "engine/bundle/file_io.h"

namespace {

namespace fs = std::filesystem;
constexpr int kAssets = 100;
constexpr std::size_t kAssetBytes = 1024;

// 100 text assets of 1 KiB, written once as a bundle and as plain files in a fresh folder.
class SmallAssets {
 public:
  SmallAssets() {
    std::string pattern = (fs::temp_directory_path() / "hallshell-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    engine::BundleWriter writer;
    for (int i = 0; i < kAssets; ++i) {
      std::vector<std::uint8_t> bytes(kAssetBytes);
      for (std::size_t b = 0; b < bytes.size(); ++b)
        bytes[b] = static_cast<std::uint8_t>('a' + (i * 7 + b) % 26);
      names_.push_back("asset" + std::to_string(i));
      plain_.push_back(folder_ / (names_.back() + ".txt"));
      engine::WriteFileAtomically(plain_.back(), bytes);
      writer.Add(engine::AssetKind::Text, names_.back(), std::move(bytes));
    }
    bundle_ = (folder_ / ("small" + std::string(engine::kBundleExtension))).string();
    engine::WriteFileAtomically(bundle_, writer.Finish());
  }
  ~SmallAssets() { fs::remove_all(folder_); }

  void LoadFromBundle() const {
    auto opened = engine::Bundle::OpenFile(bundle_);
    if (!opened.bundle) std::abort();
    for (const std::string& name : names_) {
      auto asset = opened.bundle->Load(engine::AssetKind::Text, name);
      benchmark::DoNotOptimize(asset.get());
    }
  }
  void ReadPlainFiles() const {
    for (const fs::path& file : plain_) {
      auto bytes = engine::ReadWholeFile(file, engine::kMaxEntryBytes);
      benchmark::DoNotOptimize(bytes.data());
    }
  }
  const std::string& bundle() const { return bundle_; }
  const std::vector<std::string>& names() const { return names_; }

 private:
  fs::path folder_;
  std::string bundle_;
  std::vector<std::string> names_;
  std::vector<fs::path> plain_;
};

const SmallAssets& Fixture() {
  static const SmallAssets assets;
  return assets;
}

void PerAsset(benchmark::State& state) {
  state.counters["per_asset"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kAssets,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_OpenBundleAndLoad100(benchmark::State& state) {
  for (auto _ : state) Fixture().LoadFromBundle();
  PerAsset(state);
}
BENCHMARK(BM_OpenBundleAndLoad100);

void BM_ReadSameBytesFrom100PlainFiles(benchmark::State& state) {
  for (auto _ : state) Fixture().ReadPlainFiles();
  PerAsset(state);
}
BENCHMARK(BM_ReadSameBytesFrom100PlainFiles);

// Both ways in each iteration; "ratio" is the bundle's time over the plain reads' time.
void BM_BundleOverPlainRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Clock::duration bundle{}, plain{};
  for (auto _ : state) {
    const auto start = Clock::now();
    Fixture().LoadFromBundle();
    const auto middle = Clock::now();
    Fixture().ReadPlainFiles();
    bundle += middle - start;
    plain += Clock::now() - middle;
  }
  state.counters["ratio"] =
      std::chrono::duration<double>(bundle).count() / std::chrono::duration<double>(plain).count();
}
BENCHMARK(BM_BundleOverPlainRatio);

// The asynchronous path as the asset manager uses it: one load after another, each on a worker.
void BM_AsyncLoad100(benchmark::State& state) {
  auto opened = engine::Bundle::OpenFile(Fixture().bundle());
  if (!opened.bundle) std::abort();
  for (auto _ : state) {
    for (const std::string& name : Fixture().names()) {
      auto load = opened.bundle->LoadAsync(engine::AssetKind::Text, name);
      benchmark::DoNotOptimize(load->result().get());
    }
  }
  PerAsset(state);
}
BENCHMARK(BM_AsyncLoad100);

}  // namespace

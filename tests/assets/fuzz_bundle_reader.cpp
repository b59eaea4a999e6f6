// Fuzz target: arbitrary bytes opened as a bundle, then every asset of every kind loaded.
#include <cstddef>
#include <cstdint>

#include "engine/bundle/bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bundle =
      engine::Bundle::OpenMemory(std::vector<std::uint8_t>(data, data + size), "fuzz.bundle");
  if (!bundle) return 0;
  for (engine::AssetKind kind : engine::kAllAssetKinds) bundle->LoadAll(kind);
  bundle->Unload(true);
  return 0;
}

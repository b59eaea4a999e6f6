// Fuzz target: arbitrary bytes parsed as a manifest document, then queried.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "engine/bundle/manifest_asset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::shared_ptr<engine::ManifestAsset> manifest;
  try {
    manifest = engine::ManifestAsset::Decode("manifest", std::span(data, size));
  } catch (const std::runtime_error&) {
    return 0;  // refused with a reason: what a damaged manifest should get
  }
  // A bounded number of queries keeps each run short on long dependency chains.
  std::size_t queries = 0;
  for (const std::string& name : manifest->bundle_names()) {
    if (++queries > 64) break;
    for (const std::string& dependency : manifest->AllDependencies(name))
      if (manifest->Hash(dependency).size() != 32) __builtin_trap();
  }
  return 0;
}

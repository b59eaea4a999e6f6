#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/bundle/asset.h"

namespace engine {

// Builds a bundle: the assets' stored bytes under entries named "<kind>/<name>", and the index
// that lists them. The output is reproducible: the index first, then the entries sorted by
// name, all with fixed time stamps, so equal assets give equal bytes whatever order they were
// added in. Images and sounds, already compressed, are stored; the rest is deflated.
class BundleWriter {
 public:
  // Throws std::runtime_error when the kind and name are already added, or when the name cannot
  // be an entry name (empty, "..", absolute, back-slashes).
  void Add(AssetKind kind, const std::string& name, std::vector<std::uint8_t> bytes);
  std::vector<std::uint8_t> Finish() const;

 private:
  struct Pending {
    AssetKind kind;
    std::string name;
    std::vector<std::uint8_t> bytes;
  };
  std::map<std::string, Pending> entries_;  // by entry name
};

}  // namespace engine

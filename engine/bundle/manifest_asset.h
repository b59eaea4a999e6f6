#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/bundle/asset.h"
#include "engine/bundle/dependency_graph.h"

namespace engine {

// The manifest of a game space: every bundle of the space in order, the bundles each one
// depends on, and each bundle's 128-bit content hash.
class ManifestAsset : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Manifest;

  struct Entry {
    std::string name;                       // file name relative to the space folder
    std::string hash;                       // 32 lower-case hexadecimal characters
    std::vector<std::string> dependencies;  // direct, in order
  };

  // Decodes {"format": 1, "bundles": [{"name", "hash", "dependencies"}]}; throws
  // std::runtime_error on a wrong document, an unsafe or repeated name, a malformed hash, a
  // dependency that is not listed, or a dependency cycle.
  static std::shared_ptr<ManifestAsset> Decode(std::string name,
                                               std::span<const std::uint8_t> json);
  // The manifest document for these entries, as the content tool writes it (one line, stable
  // key order, so equal entries give equal bytes).
  static std::string Encode(const std::vector<Entry>& entries);

  ManifestAsset(std::string name, std::vector<Entry> entries);

  const std::vector<std::string>& bundle_names() const { return graph_.names(); }
  // Direct and indirect dependencies: each after its own, each once, direct ones in recorded
  // order. Empty for a bundle the manifest does not list.
  std::vector<std::string> AllDependencies(std::string_view bundle) const {
    return graph_.AllDependencies(bundle);
  }
  // The content hash as 32 hexadecimal characters; empty for a bundle not listed.
  std::string Hash(std::string_view bundle) const;

 private:
  static DependencyGraph MakeGraph(const std::vector<Entry>& entries);

  DependencyGraph graph_;
  std::unordered_map<std::string, std::string> hashes_;
};

// Whether a text is a content hash: 32 lower-case hexadecimal characters.
bool IsContentHash(std::string_view text);

}  // namespace engine

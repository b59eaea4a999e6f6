#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/bundle/bundle.h"

namespace engine {

// The versioned cache through which non-manifest bundles are opened, keyed by the bundle's
// location and its 128-bit content hash. The first open of a (location, hash) pair reads the
// location and keeps a copy under the cache root; later opens with the same pair read the copy,
// even when the file at the location has changed meanwhile; an open with a new hash for the
// location reads the location again and replaces the older copy (one version per location is
// kept). A copy that no longer opens is dropped and the location read again. Layout and eviction
// are described in docs/content-format.md.
class BundleCache {
 public:
  explicit BundleCache(std::filesystem::path root) : root_(std::move(root)) {}

  const std::filesystem::path& root() const { return root_; }

  // Opens on a worker thread. Does not log failures: the caller reports result().error. A cache
  // that cannot be written is logged as a warning and the bundle is opened all the same.
  std::shared_ptr<BundleOpen> OpenAsync(std::string location, std::string hash) const;
  // The same, synchronously.
  BundleOpenResult Open(const std::string& location, const std::string& hash) const;

  // Where the copy for this pair is kept.
  std::filesystem::path CopyPath(const std::string& location, const std::string& hash) const;

 private:
  std::filesystem::path root_;
};

}  // namespace engine

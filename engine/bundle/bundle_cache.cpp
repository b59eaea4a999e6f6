/*
 * Opens bundles through a folder of local copies and falls back to the location itself. Open tries
 * the copy for the hash first; when it is absent or unusable, it reads the location, opens those
 * bytes and only then stores them. Trouble with the cache costs a warning and a new read, while
 * trouble with the location is returned as the error.
 */
#include "engine/bundle/bundle_cache.h"

#include <mutex>

#include "engine/bundle/bundle_format.h"
#include "engine/bundle/content_hash.h"
#include "engine/bundle/file_io.h"
#include "engine/bundle/manifest_asset.h"
#include "engine/log.h"

namespace engine {
namespace {

// Copies are written and evicted under one lock, so two opens in this process never remove
// each other's files.
std::mutex& CacheLock() {
  static std::mutex lock;
  return lock;
}

// Keeps the copy for `hash` and removes every other version of the location.
void StoreCopy(const std::filesystem::path& copy, const std::vector<std::uint8_t>& bytes) {
  std::lock_guard lock(CacheLock());
  // Writing comes first: if it throws, the older copies are still in place.
  WriteFileAtomically(copy, bytes);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(copy.parent_path(), ec))
    if (entry.path() != copy) std::filesystem::remove_all(entry.path(), ec);
}

}  // namespace

std::filesystem::path BundleCache::CopyPath(const std::string& location,
                                            const std::string& hash) const {
  // Hashing the location gives a folder name of fixed length, whatever characters the location
  // contains.
  return root_ / Md5Hex(location) / (hash + std::string(kBundleExtension));
}

BundleOpenResult BundleCache::Open(const std::string& location, const std::string& hash) const {
  // Checked before the hash becomes part of a path.
  if (!IsContentHash(hash))
    return {nullptr, "bundle " + location + " cannot be opened through the cache: the hash '" +
                         hash + "' is not 32 lower-case hexadecimal characters"};
  const std::filesystem::path copy = CopyPath(location, hash);
  std::error_code ec;
  if (std::filesystem::is_regular_file(copy, ec)) {
    BundleOpenResult cached;
    try {
      // ReadWholeFile throws while Bundle::Open returns its error; both end up in cached.error.
      cached = Bundle::Open(ReadWholeFile(copy, kMaxBundleBytes), location);
    } catch (const std::exception& e) {
      cached.error = e.what();
    }
    if (cached.bundle) return cached;
    Log::Warning("the cached copy of " + location + " is dropped and read again: " + cached.error);
    std::filesystem::remove(copy, ec);
  }
  std::vector<std::uint8_t> bytes;
  try {
    bytes = ReadWholeFile(LocalPathOf(location), kMaxBundleBytes);
  } catch (const std::exception& e) {
    return {nullptr, "bundle " + location + " cannot be read: " + e.what()};
  }
  // Passes a copy of the bytes, because StoreCopy needs them afterwards.
  auto opened = Bundle::Open(bytes, location);
  if (!opened.bundle) return opened;  // a bundle that does not open is never cached
  try {
    StoreCopy(copy, bytes);
  } catch (const std::exception& e) {
    Log::Warning("bundle " + location + " is not cached: " + e.what());
  }
  return opened;
}

std::shared_ptr<BundleOpen> BundleCache::OpenAsync(std::string location, std::string hash) const {
  // The operation carries its own copy of the cache object, so it does not depend on this one's
  // lifetime.
  return std::make_shared<BundleOpen>(
      [cache = *this, location = std::move(location), hash = std::move(hash)] {
        return cache.Open(location, hash);
      });
}

}  // namespace engine

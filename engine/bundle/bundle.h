#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/bundle/asset_store.h"
#include "engine/bundle/async_operation.h"

struct zip;

namespace engine {

class Bundle;

// The outcome of opening a bundle: the bundle, or empty with the reason.
struct BundleOpenResult {
  std::shared_ptr<Bundle> bundle;
  std::string error;
};

using BundleOpen = AsyncOperation<BundleOpenResult>;
using AssetLoad = AsyncOperation<std::shared_ptr<Asset>>;
using AssetLoadAll = AsyncOperation<std::vector<std::shared_ptr<Asset>>>;

// An open bundle: a zip archive whose index lists its assets (see bundle_format.h). Opening
// checks the whole archive (entry names, sizes, the index against the entries), so a bundle that
// opens serves every listed asset or reports it as damaged. The bytes stay in memory while the
// bundle is loaded. Thread-safe: loads may run on worker threads while the main thread loads.
class Bundle : public AssetStore, public std::enable_shared_from_this<Bundle> {
 public:
  // Opens bundle bytes; `label` names the bundle in errors and log lines. Does not log.
  static BundleOpenResult Open(std::vector<std::uint8_t> bytes, std::string label);
  // Opens bundle bytes, logging the reason of a failure as an error; empty on failure.
  static std::shared_ptr<Bundle> OpenMemory(std::vector<std::uint8_t> bytes, std::string label);
  // Reads and opens a bundle file ("file://" location or plain path) on a worker thread,
  // without a cache. The operation does not log: its caller reports result().error.
  static std::shared_ptr<BundleOpen> OpenAsync(std::string location);
  // The same, synchronously.
  static BundleOpenResult OpenFile(const std::string& location);

  ~Bundle() override;
  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;

  std::string label() const override { return label_; }
  std::vector<std::string> AssetNames(AssetKind kind) const override;
  bool Contains(AssetKind kind, std::string_view name) const;

  // Loads on a worker thread; the result is empty when the asset is absent or damaged.
  std::shared_ptr<AssetLoad> LoadAsync(AssetKind kind, std::string name);
  std::shared_ptr<AssetLoadAll> LoadAllAsync(AssetKind kind);

  // The asset's bytes as stored, undecoded; nullopt when absent (or unloaded).
  std::optional<std::vector<std::uint8_t>> ReadStoredBytes(AssetKind kind, std::string_view name);

  // Releases the archive. With `destroy_loaded` every asset loaded from the bundle is marked
  // destroyed too; without, loaded assets stay usable. Later loads give empty results.
  void Unload(bool destroy_loaded);
  bool unloaded() const;

 protected:
  std::optional<std::vector<std::uint8_t>> ReadStored(AssetKind kind,
                                                      std::string_view name) override;
  bool Refuses(AssetKind kind, std::string_view name) override;

 private:
  struct Listed {
    std::string name;
    AssetKind kind;
    std::uint64_t entry;  // index in the archive
  };

  Bundle(std::vector<std::uint8_t> bytes, std::string label);
  void ReadIndex();                                                // throws std::runtime_error
  std::vector<std::uint8_t> ReadEntry(std::uint64_t index) const;  // under mutex_

  std::string label_;
  std::vector<std::uint8_t> bytes_;
  mutable std::mutex mutex_;  // guards archive_ (the zip library is not thread-safe)
  zip* archive_ = nullptr;
  std::vector<Listed> assets_;  // index order
  std::map<std::pair<AssetKind, std::string>, std::size_t, std::less<>> lookup_;
};

}  // namespace engine

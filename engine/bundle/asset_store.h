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

#include "engine/bundle/asset.h"

namespace engine {

// Somewhere assets are loaded from by kind and name: a bundle, or the built-in resources. An
// asset loaded twice while the first copy is alive is the same object; an absent asset is an
// empty result without a log line; an asset whose bytes do not decode is an empty result with
// an error line naming the store and the asset. Loads may run on several threads at once.
class AssetStore {
 public:
  virtual ~AssetStore() = default;

  std::shared_ptr<Asset> Load(AssetKind kind, std::string_view name);
  // Every asset of the kind, in the store's order; those that do not decode are left out.
  std::vector<std::shared_ptr<Asset>> LoadAll(AssetKind kind);

  template <class T>
  std::shared_ptr<T> Load(std::string_view name) {
    return std::static_pointer_cast<T>(Load(T::kKind, name));
  }
  template <class T>
  std::vector<std::shared_ptr<T>> LoadAll() {
    std::vector<std::shared_ptr<T>> typed;
    for (auto& asset : LoadAll(T::kKind)) typed.push_back(std::static_pointer_cast<T>(asset));
    return typed;
  }

  // What the store is called in log lines.
  virtual std::string label() const = 0;
  // Names of the assets of one kind, in the store's order.
  virtual std::vector<std::string> AssetNames(AssetKind kind) const = 0;

 protected:
  // The stored bytes of an asset, or nullopt when there is none. Throws std::runtime_error when
  // the asset exists but cannot be read.
  virtual std::optional<std::vector<std::uint8_t>> ReadStored(AssetKind kind,
                                                              std::string_view name) = 0;
  // The name under which an asset named `asset` finds the texture (or, for a skeleton, the
  // atlas) it names.
  virtual std::string TextureName(std::string_view asset, std::string_view texture) const {
    return std::string(texture);
  }
  // Whether loads are refused (an unloaded bundle); refused loads are logged by the store.
  virtual bool Refuses(AssetKind kind, std::string_view name) { return false; }

  // Loads the named assets of one kind, leaving out those that are absent or do not decode.
  std::vector<std::shared_ptr<Asset>> LoadEach(AssetKind kind,
                                               const std::vector<std::string>& names);

  // Marks every asset loaded so far and still held somewhere destroyed, and every asset whose
  // load is still running when it ends.
  void DestroyLoaded();

 private:
  using Key = std::pair<AssetKind, std::string>;
  std::mutex mutex_;
  std::map<Key, std::weak_ptr<Asset>, std::less<>> loaded_;
  bool destroying_ = false;
};

}  // namespace engine

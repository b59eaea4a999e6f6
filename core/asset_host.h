#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/bundle/asset.h"

namespace core {

// What the core and the Lua host need of the asset manager registered as "ResourceManager",
// without knowing its type: the assets area implements it.
class AssetHost {
 public:
  virtual ~AssetHost() = default;
  // Loads the bundle manifest of a space unless it is loaded, then calls initOK.
  virtual void Initialize(const std::string& manifestName, std::function<void()> initOK) = 0;
  // A synchronous load from a bundle file of a space; nullptr when it is missing.
  virtual std::shared_ptr<engine::Asset> LoadAssetNow(engine::AssetKind kind,
                                                      const std::string& pathName,
                                                      const std::string& abname,
                                                      const std::string& assetname) = 0;
  virtual void UnloadAssetBundle(const std::string& pathName, const std::string& abName,
                                 bool isThorough) = 0;
};

}  // namespace core

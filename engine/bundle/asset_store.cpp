#include "engine/bundle/asset_store.h"

#include <exception>

#include "engine/bundle/animation_clip_asset.h"
#include "engine/bundle/asset_decoder.h"
#include "engine/bundle/texture_asset.h"
#include "engine/log.h"

namespace engine {

std::shared_ptr<Asset> AssetStore::Load(AssetKind kind, std::string_view name) {
  if (Refuses(kind, name)) return nullptr;
  {
    std::lock_guard lock(mutex_);
    auto it = loaded_.find(std::make_pair(kind, std::string(name)));
    if (it != loaded_.end()) {
      if (auto alive = it->second.lock(); alive && !alive->destroyed()) return alive;
    }
  }
  std::shared_ptr<Asset> asset;
  try {
    auto bytes = ReadStored(kind, name);
    if (!bytes) return nullptr;
    const TextureLookup textures = [this,
                                    asset_name = std::string(name)](const std::string& texture) {
      return Load<TextureAsset>(TextureName(asset_name, texture));
    };
    const ClipLookup clips =
        [this](const std::string& clip) -> std::shared_ptr<const AnimationClip> {
      auto found = Load<AnimationClipAsset>(clip);
      return found ? found->clip() : nullptr;
    };
    const AtlasLookup atlases = [this, asset_name = std::string(name)](const std::string& atlas) {
      return Load<SpriteAtlasAsset>(TextureName(asset_name, atlas));
    };
    asset = DecodeAsset(kind, std::string(name), std::move(*bytes), textures, clips, atlases);
  } catch (const std::exception& e) {
    Log::Error(label() + ": " + std::string(AssetKindName(kind)) + " '" + std::string(name) +
               "' cannot be loaded: " + e.what());
    return nullptr;
  }
  // Another thread may have loaded the same asset meanwhile: the first one kept wins. A load
  // that ends after the store destroyed what it had loaded gives nothing alive either.
  std::lock_guard lock(mutex_);
  if (destroying_) {
    asset->Destroy();
    return nullptr;
  }
  auto& slot = loaded_[std::make_pair(kind, std::string(name))];
  if (auto alive = slot.lock(); alive && !alive->destroyed()) return alive;
  slot = asset;
  return asset;
}

std::vector<std::shared_ptr<Asset>> AssetStore::LoadAll(AssetKind kind) {
  return LoadEach(kind, AssetNames(kind));
}

std::vector<std::shared_ptr<Asset>> AssetStore::LoadEach(AssetKind kind,
                                                         const std::vector<std::string>& names) {
  std::vector<std::shared_ptr<Asset>> assets;
  for (const std::string& name : names)
    if (auto asset = Load(kind, name)) assets.push_back(std::move(asset));
  return assets;
}

void AssetStore::DestroyLoaded() {
  std::lock_guard lock(mutex_);
  // Set under the same lock that publishes assets, so a load finishes either before the loop,
  // which destroys its asset, or after it and sees the flag.
  destroying_ = true;
  for (auto& [key, weak] : loaded_)
    if (auto alive = weak.lock()) alive->Destroy();
  loaded_.clear();
}

}  // namespace engine

/*
 * Fetches a space's script bundle list as text through the asset manager, and later asks for its
 * release; both steps look the manager up anew and give up quietly when there is none.
 */
#include "scripting/script_bundle_config.h"

#include <algorithm>

#include "core/asset_host.h"
#include "core/facade.h"
#include "engine/bundle/text_asset.h"
#include "engine/log.h"

namespace scripting {
namespace {

core::AssetHost* Resources() {
  return core::AppFacade::Instance().GetManager<core::AssetHost>("ResourceManager");
}

}  // namespace

std::optional<std::string> ResourceManagerBundleConfig::Load(const std::string& space) {
  core::AssetHost* resources = Resources();
  if (!resources) return std::nullopt;
  // For "Game" this gives bundle "game_config", while the asset keeps its case:
  // "GameLuaBundleConfig".
  std::string bundle = space + "_config";
  std::transform(bundle.begin(), bundle.end(), bundle.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto asset =
      resources->LoadAssetNow(engine::AssetKind::Text, space, bundle, space + "LuaBundleConfig");
  // The cast gives null both for a missing asset and for one that is not text.
  auto* text = dynamic_cast<engine::TextAsset*>(asset.get());
  if (!text) return std::nullopt;
  // Returns a copy, which does not depend on the asset staying loaded.
  return std::string(text->text());
}

void ResourceManagerBundleConfig::Release(const std::string& space) {
  core::AssetHost* resources = Resources();
  if (!resources) return;
  // A failed release is only logged, so it does not reach the caller.
  try {
    resources->UnloadAssetBundle(space, "config", true);
  } catch (const std::exception& e) {
    engine::Log::Warning("the script bundle list of " + space + " was not released: " + e.what());
  }
}

}  // namespace scripting

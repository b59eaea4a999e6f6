#include "engine/bundle/asset.h"

namespace engine {

std::string_view AssetKindName(AssetKind kind) {
  switch (kind) {
    case AssetKind::Template:
      return "template";
    case AssetKind::Texture:
      return "texture";
    case AssetKind::Sprite:
      return "sprite";
    case AssetKind::SpriteAtlas:
      return "atlas";
    case AssetKind::AudioClip:
      return "audio";
    case AssetKind::Text:
      return "text";
    case AssetKind::Material:
      return "material";
    case AssetKind::AnimatorController:
      return "controller";
    case AssetKind::AnimationClip:
      return "clip";
    case AssetKind::Font:
      return "font";
    case AssetKind::Model:
      return "model";
    case AssetKind::Shader:
      return "shader";
    case AssetKind::Skeleton:
      return "skeleton";
    case AssetKind::Manifest:
      return "manifest";
  }
  return "?";
}

std::optional<AssetKind> AssetKindFromName(std::string_view name) {
  // Finds only kinds listed in kAllAssetKinds: "atlas" gives SpriteAtlas, an unmatched name gives
  // nullopt.
  for (AssetKind kind : kAllAssetKinds)
    if (AssetKindName(kind) == name) return kind;
  return std::nullopt;
}

}  // namespace engine

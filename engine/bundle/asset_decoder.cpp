#include "engine/bundle/asset_decoder.h"

#include "engine/bundle/animation_clip_asset.h"
#include "engine/bundle/animator_controller_asset.h"
#include "engine/bundle/audio_clip_asset.h"
#include "engine/bundle/font_asset.h"
#include "engine/bundle/manifest_asset.h"
#include "engine/bundle/material_asset.h"
#include "engine/bundle/model_asset.h"
#include "engine/bundle/shader_asset.h"
#include "engine/bundle/template_asset.h"
#include "engine/bundle/text_asset.h"
#include "engine/bundle/texture_asset.h"
#include "engine/skeleton/skeleton_data.h"

namespace engine {

std::shared_ptr<Asset> DecodeAsset(AssetKind kind, std::string name,
                                   std::vector<std::uint8_t> bytes, const TextureLookup& textures,
                                   const ClipLookup& clips, const AtlasLookup& atlases) {
  switch (kind) {
    case AssetKind::Template:
      return TemplateAsset::Decode(std::move(name), bytes);
    case AssetKind::Texture:
      return TextureAsset::Decode(std::move(name), bytes);
    case AssetKind::Sprite:
      return SpriteAsset::Decode(std::move(name), bytes, textures);
    case AssetKind::SpriteAtlas:
      return SpriteAtlasAsset::Decode(std::move(name), bytes, textures);
    case AssetKind::AudioClip:
      return AudioClipAsset::Decode(std::move(name), bytes);
    case AssetKind::Text:
      return std::make_shared<TextAsset>(std::move(name), std::move(bytes));
    case AssetKind::Material:
      return MaterialAsset::Decode(std::move(name), bytes);
    case AssetKind::AnimatorController:
      return AnimatorControllerAsset::Decode(std::move(name), bytes, clips);
    case AssetKind::AnimationClip:
      return AnimationClipAsset::Decode(std::move(name), bytes);
    case AssetKind::Font:
      return FontAsset::Decode(std::move(name), bytes);
    case AssetKind::Shader:
      return ShaderAsset::Decode(std::move(name), bytes);
    case AssetKind::Skeleton:
      return SkeletonData::Decode(std::move(name), bytes, atlases);
    case AssetKind::Model:
      return ModelAsset::Decode(std::move(name), bytes);
    case AssetKind::Manifest:
      return ManifestAsset::Decode(std::move(name), bytes);
  }
  return nullptr;
}

}  // namespace engine

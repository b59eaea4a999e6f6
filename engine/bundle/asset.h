#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/object.h"

namespace engine {

// What an asset is. Each kind has its own asset class below Asset.
enum class AssetKind {
  Template,            // scene-object template (TemplateAsset)
  Texture,             // decoded PNG (TextureAsset)
  Sprite,              // rectangle of a texture (SpriteAsset)
  SpriteAtlas,         // named sprites of one texture (SpriteAtlasAsset)
  AudioClip,           // WAV or OGG clip (AudioClipAsset)
  Text,                // bytes and text (TextAsset)
  Material,            // shader name and properties (MaterialAsset)
  AnimatorController,  // parameters and states of an animation state machine
  AnimationClip,       // transform curves and events in our clip format (AnimationClipAsset)
  Font,                // font file (FontAsset)
  Model,               // glTF meshes, skins, hierarchy and animations (ModelAsset)
  Shader,              // passes of GLSL sources, render queue, property defaults (ShaderAsset)
  Skeleton,            // bones, slots, attachments and animations of a 2D skeleton (SkeletonData)
  Manifest,            // bundle names, dependencies and hashes of a space (ManifestAsset)
};

inline constexpr AssetKind kAllAssetKinds[] = {
    AssetKind::Template,      AssetKind::Texture,
    AssetKind::Sprite,        AssetKind::SpriteAtlas,
    AssetKind::AudioClip,     AssetKind::Text,
    AssetKind::Material,      AssetKind::AnimatorController,
    AssetKind::AnimationClip, AssetKind::Font,
    AssetKind::Model,         AssetKind::Shader,
    AssetKind::Skeleton,      AssetKind::Manifest};

// The kind's name as bundle indexes write it ("template", "texture", ...).
std::string_view AssetKindName(AssetKind kind);
std::optional<AssetKind> AssetKindFromName(std::string_view name);

// Something loaded from a bundle or from the built-in resources. Holders keep it by shared
// pointer or Ref; destroying it (as an unload that destroys what was loaded does) makes every
// Ref read empty.
class Asset : public Object {
 public:
  AssetKind kind() const { return kind_; }
  void Destroy() { MarkDestroyed(); }

 protected:
  Asset(AssetKind kind, std::string name) : Object(std::move(name)), kind_(kind) {}

 private:
  AssetKind kind_;
};

}  // namespace engine

#include "engine/bundle/source_naming.h"

namespace engine {
namespace {

struct KindSuffixes {
  AssetKind kind;
  std::span<const std::string_view> suffixes;
};

constexpr std::string_view kTemplate[] = {".template.json"};
constexpr std::string_view kTexture[] = {".png"};
constexpr std::string_view kSprite[] = {".sprite.json"};
constexpr std::string_view kAtlas[] = {".atlas.json"};
constexpr std::string_view kAudio[] = {".wav", ".ogg"};
constexpr std::string_view kText[] = {".txt", ".bytes"};
constexpr std::string_view kMaterial[] = {".material.json"};
constexpr std::string_view kController[] = {".controller.json"};
constexpr std::string_view kClip[] = {".clip.json"};
constexpr std::string_view kFont[] = {".ttf", ".otf", ".ttc"};
constexpr std::string_view kModel[] = {".gltf", ".glb"};
constexpr std::string_view kShader[] = {".shader.json"};
constexpr std::string_view kSkeleton[] = {".skeleton.json"};

constexpr KindSuffixes kTable[] = {
    {AssetKind::Template, kTemplate}, {AssetKind::Texture, kTexture},
    {AssetKind::Sprite, kSprite},     {AssetKind::SpriteAtlas, kAtlas},
    {AssetKind::AudioClip, kAudio},   {AssetKind::Text, kText},
    {AssetKind::Material, kMaterial}, {AssetKind::AnimatorController, kController},
    {AssetKind::AnimationClip, kClip},
    {AssetKind::Font, kFont},         {AssetKind::Model, kModel},
    {AssetKind::Shader, kShader},     {AssetKind::Skeleton, kSkeleton},
};

}  // namespace

// The name must be longer than the suffix, so a bare ".png" makes no asset. For
// "hero.sprite.json", 16 characters less the 12 of the suffix leaves "hero". Matching is
// case-sensitive.
std::optional<SourceAsset> ClassifySourceFile(std::string_view file_name) {
  for (const KindSuffixes& entry : kTable)
    for (std::string_view suffix : entry.suffixes)
      if (file_name.size() > suffix.size() && file_name.ends_with(suffix))
        return SourceAsset{entry.kind,
                           std::string(file_name.substr(0, file_name.size() - suffix.size()))};
  return std::nullopt;
}

// The span views a constant array with static lifetime, so callers may keep it.
std::span<const std::string_view> SourceSuffixes(AssetKind kind) {
  for (const KindSuffixes& entry : kTable)
    if (entry.kind == kind) return entry.suffixes;
  return {};
}

}  // namespace engine

// Fuzz target: arbitrary bytes decoded as one kind of asset, the way a bundle load decodes them
// (HALLSHELL_FUZZ_ASSET_KIND names the kind, as the bundle index does). Sprites and atlases find
// a small texture under any name but "missing", so their rectangles are checked against it;
// skeletons find an atlas of that texture with the regions "left" and "right" the same way. Audio
// clips are also decoded to the samples a player mixes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "engine/audio/pcm.h"
#include "engine/bundle/asset_decoder.h"
#include "engine/bundle/audio_clip_asset.h"
#include "engine/log.h"

namespace {

engine::AssetKind Kind() {
  static const auto kind = engine::AssetKindFromName(HALLSHELL_FUZZ_ASSET_KIND);
  if (!kind) std::abort();
  return *kind;
}

std::shared_ptr<engine::TextureAsset> Texture(const std::string& name) {
  if (name == "missing") return nullptr;
  static const auto texture = std::make_shared<engine::TextureAsset>(
      "cards", 16, 8, std::vector<std::uint8_t>(16 * 8 * 4, 0xff));
  return texture;
}

std::shared_ptr<engine::SpriteAtlasAsset> Atlas(const std::string& name) {
  if (name == "missing") return nullptr;
  static const auto atlas = std::make_shared<engine::SpriteAtlasAsset>(
      "faces", Texture("cards"),
      std::vector{
          std::make_shared<engine::SpriteAsset>(
              "left", Texture("cards"), engine::PixelRect{0, 0, 8, 8}, glm::vec2(0.5f), 100.0f),
          std::make_shared<engine::SpriteAsset>(
              "right", Texture("cards"), engine::PixelRect{8, 0, 8, 8}, glm::vec2(0.5f), 100.0f)});
  return atlas;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    auto asset = engine::DecodeAsset(Kind(), "fuzz", std::vector<std::uint8_t>(data, data + size),
                                     Texture, {}, Atlas);
    if (auto* clip = dynamic_cast<engine::AudioClipAsset*>(asset.get())) engine::DecodePcm(*clip);
  } catch (const std::runtime_error&) {
    // refused with a reason: what damaged content should get
  }
  return 0;
}

#include "engine/bundle/font_asset.h"

#include "engine/render/text/font_face.h"

namespace engine {

FontAsset::FontAsset(std::string name, std::shared_ptr<FontFace> face)
    : Asset(kKind, std::move(name)), face_(std::move(face)) {}

std::shared_ptr<FontAsset> FontAsset::Decode(std::string name,
                                             std::span<const std::uint8_t> bytes) {
  auto face = FontFace::Open(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), name);
  return std::make_shared<FontAsset>(std::move(name), std::move(face));
}

const std::vector<std::uint8_t>& FontAsset::bytes() const { return face_->bytes(); }

}  // namespace engine

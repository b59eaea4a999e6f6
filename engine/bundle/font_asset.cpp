/*
 * Wraps an opened font face as an asset; the face holds the file's bytes, and the asset forwards
 * to it.
 */
#include "engine/bundle/font_asset.h"

#include <stdexcept>

#include "engine/render/text/font_face.h"

namespace engine {

FontAsset::FontAsset(std::string name, std::shared_ptr<FontFace> face)
    : Asset(kKind, std::move(name)), face_(std::move(face)) {}

std::shared_ptr<FontAsset> FontAsset::Decode(std::string name,
                                             std::span<const std::uint8_t> bytes) {
  try {
    // name is passed on here and moved only in the next statement, so the order matters.
    auto face = FontFace::Open(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), name);
    return std::make_shared<FontAsset>(std::move(name), std::move(face));
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string(e.what()) + "; texts meant for it use the built-in font");
  }
}

const std::vector<std::uint8_t>& FontAsset::bytes() const {
  // The reference points into the face and requires a non-null face_.
  return face_->bytes();
}

}  // namespace engine

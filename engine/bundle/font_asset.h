#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/bundle/asset.h"

namespace engine {

class FontFace;

// A TrueType or OpenType font (or the first face of a collection), opened for the text
// renderer; its name is the asset's.
class FontAsset : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Font;

  FontAsset(std::string name, std::shared_ptr<FontFace> face);
  // Opens the font file; throws std::runtime_error when FreeType cannot read it as a font.
  static std::shared_ptr<FontAsset> Decode(std::string name, std::span<const std::uint8_t> bytes);

  const std::vector<std::uint8_t>& bytes() const;
  const std::shared_ptr<FontFace>& face() const { return face_; }

 private:
  std::shared_ptr<FontFace> face_;
};

}  // namespace engine

#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/bundle/asset.h"

namespace engine {

// A TrueType or OpenType font file, handed whole to the text renderer; its name is the asset's.
class FontAsset : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Font;

  FontAsset(std::string name, std::vector<std::uint8_t> bytes)
      : Asset(kKind, std::move(name)), bytes_(std::move(bytes)) {}
  // Checks the font file's signature; throws std::runtime_error when it is not a font.
  static std::shared_ptr<FontAsset> Decode(std::string name, std::span<const std::uint8_t> bytes);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace engine

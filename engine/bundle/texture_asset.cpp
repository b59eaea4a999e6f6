#include "engine/bundle/texture_asset.h"

#include <stb_image.h>
#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>

#include "engine/bundle/bundle_format.h"

namespace engine {

TextureAsset::TextureAsset(std::string name, int width, int height, std::vector<std::uint8_t> rgba)
    : Asset(kKind, std::move(name)), width_(width), height_(height), rgba_(std::move(rgba)) {}

std::shared_ptr<TextureAsset> TextureAsset::Decode(std::string name,
                                                   std::span<const std::uint8_t> png) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (png.size() < sizeof kSignature ||
      !std::equal(std::begin(kSignature), std::end(kSignature), png.begin()))
    throw std::runtime_error("not a PNG image");
  if (png.size() > INT_MAX) throw std::runtime_error("PNG image too large");
  const auto* data = reinterpret_cast<const stbi_uc*>(png.data());
  const int length = static_cast<int>(png.size());
  // The header is checked first so a hostile size never reaches the decoder's allocation.
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &width, &height, &channels))
    throw std::runtime_error(std::string("unreadable PNG header: ") + stbi_failure_reason());
  if (width <= 0 || height <= 0 || width > kMaxTextureSide || height > kMaxTextureSide ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxTexturePixels)
    throw std::runtime_error("PNG image of " + std::to_string(width) + "x" +
                             std::to_string(height) + " pixels is over the size limit");
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(data, length, &width, &height, &channels, 4), stbi_image_free);
  if (!pixels)
    throw std::runtime_error(std::string("PNG decoding failed: ") + stbi_failure_reason());
  const auto* begin = pixels.get();
  std::vector<std::uint8_t> rgba(begin, begin + static_cast<std::size_t>(width) * height * 4);
  return std::make_shared<TextureAsset>(std::move(name), width, height, std::move(rgba));
}

}  // namespace engine

/*
 * Turns PNG bytes into RGBA pixels held in memory and gives access to single pixels. Decode runs
 * its checks from cheap to costly: signature, total size, chunk bounds, header dimensions, and
 * then the full decode, whose result is copied into the texture. GetPixel and SetPixel both find
 * their bytes through PixelAt, which turns bottom-left coordinates into an offset in rows stored
 * from the top. Pixel writes leave the version alone, so a caller finishes a batch of edits with
 * Apply.
 */
#include "engine/bundle/texture_asset.h"

#include <stb_image.h>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "engine/bundle/bundle_format.h"

namespace engine {
namespace {

// PNG stores lengths with the high byte first: 00 00 01 02 gives 258. The first byte is widened to
// unsigned because shifting a value of 128 or more left by 24 would not fit a signed int.
std::uint32_t Be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// The decoder grows its buffer to the length a chunk claims before it reads the chunk, so a few
// bytes claiming a gigabyte would cost a gigabyte: every chunk up to the end chunk must lie
// within the bytes given.
void RequireWholeChunks(std::span<const std::uint8_t> png, std::size_t at) {
  static constexpr std::size_t kChunkFrame = 12;  // length, type, and the check sum after the data
  while (at < png.size()) {
    if (png.size() - at < kChunkFrame) throw std::runtime_error("PNG image ends inside a chunk");
    // The walk starts after the signature and reads a length only once a full frame is known to
    // remain, so these four bytes exist.
    const std::uint32_t length = Be32(png.data() + at);
    // The claim is compared with what remains instead of being added to the position, so no sum
    // can wrap. With 20 bytes left, a length up to 8 passes.
    if (length > png.size() - at - kChunkFrame)
      throw std::runtime_error("PNG chunk of " + std::to_string(length) +
                               " bytes runs past the end of the image");
    // The type follows the four length bytes. The end chunk's own bounds are already checked here,
    // and whatever follows it is not examined.
    const bool end = std::equal(png.begin() + at + 4, png.begin() + at + 8, "IEND");
    at += kChunkFrame + length;
    if (end) return;
  }
}

}  // namespace

// The caller must pass width * height * 4 bytes, since PixelAt computes offsets from the sides
// alone.
TextureAsset::TextureAsset(std::string name, int width, int height, std::vector<std::uint8_t> rgba)
    : Asset(kKind, std::move(name)), width_(width), height_(height), rgba_(std::move(rgba)) {}

TextureAsset::TextureAsset(std::string name, int width, int height, TextureFormat format,
                           bool mipmaps)
    : Asset(kKind, std::move(name)),
      format(format),
      mipmaps(mipmaps),
      width_(width),
      height_(height),
      rgba_(static_cast<std::size_t>(width) * height * 4, 0) {}

std::uint8_t* TextureAsset::PixelAt(int x, int y) {
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  // In a 4x4 texture, (1, 0) lies in stored row 3, so its offset is (3 * 4 + 1) * 4 = 52.
  return rgba_.data() + (static_cast<std::size_t>(height_ - 1 - y) * width_ + x) * 4;
}

glm::vec4 TextureAsset::GetPixel(int x, int y) const {
  const std::uint8_t* p = const_cast<TextureAsset*>(this)->PixelAt(x, y);
  return glm::vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

void TextureAsset::SetPixel(int x, int y, const glm::vec4& color) {
  std::uint8_t* p = PixelAt(x, y);
  // Adding a half rounds to the nearest byte instead of truncating: 0.5 becomes 128, which
  // GetPixel reads back as about 0.502.
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<std::uint8_t>(std::clamp(color[i], 0.0f, 1.0f) * 255.0f + 0.5f);
}

void TextureAsset::SetPixels(std::vector<std::uint8_t> rgba) {
  // An unequal size is refused before anything changes, so the buffer keeps matching the sides.
  if (rgba.size() != rgba_.size())
    throw std::invalid_argument("texture '" + name() + "' takes " + std::to_string(rgba_.size()) +
                                " bytes of pixels, not " + std::to_string(rgba.size()));
  rgba_ = std::move(rgba);
}

std::shared_ptr<TextureAsset> TextureAsset::Missing() {
  constexpr int kSide = 4;
  std::vector<std::uint8_t> magenta;
  for (int i = 0; i < kSide * kSide; ++i) magenta.insert(magenta.end(), {255, 0, 255, 255});
  auto texture = std::make_shared<TextureAsset>("missing", kSide, kSide, std::move(magenta));
  texture->filter = FilterMode::Point;
  return texture;
}

std::shared_ptr<TextureAsset> TextureAsset::Decode(std::string name,
                                                   std::span<const std::uint8_t> png) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (png.size() < sizeof kSignature ||
      !std::equal(std::begin(kSignature), std::end(kSignature), png.begin()))
    throw std::runtime_error("not a PNG image");
  // The decoder takes the length as an int, so this must come before the cast below.
  if (png.size() > INT_MAX) throw std::runtime_error("PNG image too large");
  RequireWholeChunks(png, sizeof kSignature);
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
  // The final 4 asks for RGBA output whatever the file holds; `channels` still reports the file's
  // own count. The unique_ptr frees the decoder's buffer even if the copy below throws.
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(data, length, &width, &height, &channels, 4), stbi_image_free);
  if (!pixels)
    throw std::runtime_error(std::string("PNG decoding failed: ") + stbi_failure_reason());
  const auto* begin = pixels.get();
  std::vector<std::uint8_t> rgba(begin, begin + static_cast<std::size_t>(width) * height * 4);
  return std::make_shared<TextureAsset>(std::move(name), width, height, std::move(rgba));
}

}  // namespace engine

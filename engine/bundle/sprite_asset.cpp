/*
 * Decodes single sprites and sprite atlases from JSON. Both paths resolve the texture through the
 * caller's lookup first, because MakeSprite checks each rectangle against that texture's size. An
 * atlas then builds its sprites one by one on the same shared texture, and any bad entry throws,
 * so no partial atlas is returned.
 */
#include "engine/bundle/sprite_asset.h"

#include <cmath>
#include <set>
#include <stdexcept>

#include "engine/bundle/json_reading.h"

namespace engine {
namespace {

using json_reading::Json;

constexpr float kDefaultPixelsPerUnit = 100;

std::shared_ptr<TextureAsset> FindTexture(const Json& doc, const TextureLookup& textures) {
  const std::string name = json_reading::RequireString(doc, "texture");
  // An empty lookup function is treated like one that finds nothing, since calling it would throw
  // std::bad_function_call instead of naming the texture.
  auto texture = textures ? textures(name) : nullptr;
  if (!texture) throw std::runtime_error("texture '" + name + "' is missing");
  return texture;
}

// The fallback gives the order of precedence: a sprite's own value, then its atlas's, then 100.
// With 200 on the atlas, an entry without a value gets 200 and one with 50 keeps 50.
float PixelsPerUnit(const Json& doc, float fallback) {
  const double value = json_reading::OptionalNumber(doc, "pixelsPerUnit", fallback);
  // Written as a negated comparison so that NaN fails as well; infinity needs its own test.
  if (!(value > 0) || !std::isfinite(value))
    throw std::runtime_error("'pixelsPerUnit' must be above 0");
  return static_cast<float>(value);
}

// The sprite described by `entry` (its "rect" and "pivot") on `texture`.
std::shared_ptr<SpriteAsset> MakeSprite(std::string name, const Json& entry,
                                        std::shared_ptr<TextureAsset> texture,
                                        float pixels_per_unit) {
  float r[4];
  json_reading::RequireNumbers(entry, "rect", r);
  const PixelRect rect{r[0], r[1], r[2], r[3]};
  // The far edges may touch the texture's border but not cross it: on a texture 128 wide, x 96
  // with width 32 ends at 128 and passes, while x 100 ends at 132 and throws. An empty rectangle
  // is refused too.
  const bool inside = rect.x >= 0 && rect.y >= 0 && rect.width > 0 && rect.height > 0 &&
                      rect.x + rect.width <= texture->width() &&
                      rect.y + rect.height <= texture->height();
  if (!inside)
    throw std::runtime_error("sprite '" + name + "' has a rectangle outside its texture of " +
                             std::to_string(texture->width()) + "x" +
                             std::to_string(texture->height()) + " pixels");
  const glm::vec2 pivot = json_reading::OptionalVec2(entry, "pivot", {0.5f, 0.5f});
  auto sprite = std::make_shared<SpriteAsset>(std::move(name), std::move(texture), rect, pivot,
                                              pixels_per_unit);
  // Without this key the border stays at zero on all sides. From here on the sprite's name is read
  // from the asset, as `name` was moved into it.
  if (entry.contains("border")) {
    float b[4];
    json_reading::RequireNumbers(entry, "border", b);
    // Order is left, bottom, right, top, so opposite edges are b[0] with b[2] and b[1] with b[3].
    // Together they may fill the rectangle but not overlap: in a width of 32, 20 and 12 fit, 20
    // and 13 do not.
    const bool fits = b[0] >= 0 && b[1] >= 0 && b[2] >= 0 && b[3] >= 0 &&
                      b[0] + b[2] <= rect.width && b[1] + b[3] <= rect.height;
    if (!fits)
      throw std::runtime_error("sprite '" + sprite->name() +
                               "' has a border wider than its rectangle");
    sprite->set_border({b[0], b[1], b[2], b[3]});
  }
  return sprite;
}

}  // namespace

SpriteAsset::SpriteAsset(std::string name, std::shared_ptr<TextureAsset> texture, PixelRect rect,
                         glm::vec2 pivot, float pixels_per_unit)
    : Asset(kKind, std::move(name)),
      texture_(std::move(texture)),
      rect_(rect),
      pivot_(pivot),
      pixels_per_unit_(pixels_per_unit) {}

std::shared_ptr<SpriteAsset> SpriteAsset::Decode(std::string name,
                                                 std::span<const std::uint8_t> json,
                                                 const TextureLookup& textures) {
  const Json doc = json_reading::Parse(json);
  json_reading::RequireObject(doc, "a sprite");
  return MakeSprite(std::move(name), doc, FindTexture(doc, textures),
                    PixelsPerUnit(doc, kDefaultPixelsPerUnit));
}

SpriteAtlasAsset::SpriteAtlasAsset(std::string name, std::shared_ptr<TextureAsset> texture,
                                   std::vector<std::shared_ptr<SpriteAsset>> sprites)
    : Asset(kKind, std::move(name)), texture_(std::move(texture)), sprites_(std::move(sprites)) {}

std::shared_ptr<SpriteAtlasAsset> SpriteAtlasAsset::Decode(std::string name,
                                                           std::span<const std::uint8_t> json,
                                                           const TextureLookup& textures) {
  const Json doc = json_reading::Parse(json);
  json_reading::RequireObject(doc, "a sprite atlas");
  auto texture = FindTexture(doc, textures);
  const float pixels_per_unit = PixelsPerUnit(doc, kDefaultPixelsPerUnit);
  std::vector<std::shared_ptr<SpriteAsset>> sprites;
  std::set<std::string, std::less<>> names;
  for (const Json& entry : json_reading::OptionalArray(doc, "sprites")) {
    json_reading::RequireObject(entry, "each entry of 'sprites'");
    std::string sprite_name = json_reading::RequireString(entry, "name");
    // GetSprite returns the first match, so a second sprite of the same name could never be found
    // by it. The set keeps its own copy, which leaves sprite_name free to be moved below.
    if (!names.insert(sprite_name).second)
      throw std::runtime_error("sprite '" + sprite_name + "' is listed twice");
    // Each sprite receives its own reference to the texture, so it stays usable after the atlas is
    // released.
    sprites.push_back(
        MakeSprite(std::move(sprite_name), entry, texture, PixelsPerUnit(entry, pixels_per_unit)));
  }
  return std::make_shared<SpriteAtlasAsset>(std::move(name), std::move(texture),
                                            std::move(sprites));
}

// Scans in listed order and matches the exact name; the cost grows with the number of sprites.
std::shared_ptr<SpriteAsset> SpriteAtlasAsset::GetSprite(std::string_view name) const {
  for (const auto& sprite : sprites_)
    if (sprite->name() == name) return sprite;
  return nullptr;
}

}  // namespace engine

/*
 * Turns glyph bitmaps into texels on shared pages and remembers where each one went. A lookup that
 * misses the map rasterises the glyph, finds it room on the last page, copies its coverage there
 * and marks the page changed. The texture is refilled only when it is next asked for, so many new
 * glyphs cost one refill, and textures are best fetched after the lookups.
 */
#include "engine/render/text/glyph_atlas.h"

#include <algorithm>

#include "engine/bundle/texture_asset.h"
#include "engine/render/text/font_face.h"

namespace engine {

GlyphAtlas& GlyphAtlas::Shared() {
  static GlyphAtlas atlas;
  return atlas;
}

// The reference points into pages_, so a Get that adds a page can invalidate it.
const std::shared_ptr<TextureAsset>& GlyphAtlas::Texture(int index) {
  AtlasPage& page = pages_.at(static_cast<std::size_t>(index));
  if (page.changed) {
    // White everywhere, so filtering at a glyph's edge does not darken it; coverage as alpha.
    std::vector<std::uint8_t> rgba(page.coverage.size() * 4, 255);
    for (std::size_t i = 0; i < page.coverage.size(); ++i) rgba[i * 4 + 3] = page.coverage[i];
    page.texture->SetPixels(std::move(rgba));
    page.texture->Apply();
    page.changed = false;
  }
  return page.texture;
}

const AtlasGlyph& GlyphAtlas::Get(FontFace& font, std::uint32_t glyph, int pixel_size) {
  const auto key = std::make_tuple(font.id(), pixel_size, glyph);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  GlyphBitmap bitmap = font.Rasterise(glyph, pixel_size);
  // An oversized glyph is cut to the 1022 texels that padding leaves on a page, so it fits an
  // empty page.
  const int width = std::min(bitmap.width, kPageSize - 2 * kPadding);
  const int height = std::min(bitmap.height, kPageSize - 2 * kPadding);
  AtlasGlyph placed = width > 0 && height > 0 ? Place(width, height) : AtlasGlyph{};
  placed.left = bitmap.left;
  placed.top = bitmap.top;
  if (placed.width > 0) {
    AtlasPage& page = pages_[placed.page];
    for (int row = 0; row < height; ++row)
      std::copy_n(bitmap.coverage.begin() + static_cast<std::ptrdiff_t>(row) * bitmap.width, width,
                  page.coverage.begin() + static_cast<std::ptrdiff_t>(placed.y + row) * kPageSize +
                      placed.x);
    page.changed = true;
  }
  // Glyphs without ink are cached too. Map nodes do not move, so the returned reference survives
  // later insertions.
  return glyphs_.emplace(key, placed).first->second;
}

AtlasGlyph GlyphAtlas::Place(int width, int height) {
  const int w = width + 2 * kPadding;
  const int h = height + 2 * kPadding;
  auto fits = [&](AtlasPage& page) {
    // With 1016 columns used, a 10-texel glyph needs 12, and 1028 exceeds 1024.
    if (page.shelf_x + w > kPageSize) {  // the row is full: open the next one below it
      page.shelf_y += page.shelf_height;
      page.shelf_x = 0;
      page.shelf_height = 0;
    }
    return page.shelf_y + h <= kPageSize;
  };
  // Only the last page is tried; space left on earlier pages stays unused.
  if (pages_.empty() || !fits(pages_.back())) {
    AtlasPage page;
    page.coverage.assign(static_cast<std::size_t>(kPageSize) * kPageSize, 0);
    page.texture =
        std::make_shared<TextureAsset>("glyphs " + std::to_string(pages_.size()), kPageSize,
                                       kPageSize, TextureFormat::RGBA32, false);
    page.changed = true;
    pages_.push_back(std::move(page));
  }
  AtlasPage& page = pages_.back();
  AtlasGlyph glyph;
  glyph.page = static_cast<int>(pages_.size()) - 1;
  glyph.x = page.shelf_x + kPadding;
  glyph.y = page.shelf_y + kPadding;
  glyph.width = width;
  glyph.height = height;
  page.shelf_x += w;
  page.shelf_height = std::max(page.shelf_height, h);
  return glyph;
}

}  // namespace engine

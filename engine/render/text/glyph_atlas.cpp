#include "engine/render/text/glyph_atlas.h"

#include <algorithm>

#include "engine/render/text/font_face.h"

namespace engine {

const AtlasGlyph& GlyphAtlas::Get(FontFace& font, std::uint32_t glyph, int pixel_size) {
  const auto key = std::make_tuple(font.id(), pixel_size, glyph);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  GlyphBitmap bitmap = font.Rasterise(glyph, pixel_size);
  const int width = std::min(bitmap.width, kPageSize - 2 * kPadding);
  const int height = std::min(bitmap.height, kPageSize - 2 * kPadding);
  AtlasGlyph placed = width > 0 && height > 0 ? Place(width, height) : AtlasGlyph{};
  placed.left = bitmap.left;
  placed.top = bitmap.top;
  if (placed.width > 0) {
    AtlasPage& page = pages_[placed.page];
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column) {
        std::uint8_t* texel =
            &page.rgba[(static_cast<std::size_t>(placed.y + row) * kPageSize + placed.x + column) * 4];
        texel[0] = texel[1] = texel[2] = 255;
        texel[3] = bitmap.coverage[static_cast<std::size_t>(row) * bitmap.width + column];
      }
    ++page.version;
  }
  return glyphs_.emplace(key, placed).first->second;
}

AtlasGlyph GlyphAtlas::Place(int width, int height) {
  const int w = width + 2 * kPadding;
  const int h = height + 2 * kPadding;
  auto fits = [&](AtlasPage& page) {
    if (page.shelf_x + w > kPageSize) {  // the row is full: open the next one below it
      page.shelf_y += page.shelf_height;
      page.shelf_x = 0;
      page.shelf_height = 0;
    }
    return page.shelf_y + h <= kPageSize;
  };
  if (pages_.empty() || !fits(pages_.back())) {
    pages_.emplace_back();
    pages_.back().rgba.assign(static_cast<std::size_t>(kPageSize) * kPageSize * 4, 0);
    // Fully transparent white, so filtering at a glyph's edge does not darken it.
    for (std::size_t i = 0; i < pages_.back().rgba.size(); i += 4)
      pages_.back().rgba[i] = pages_.back().rgba[i + 1] = pages_.back().rgba[i + 2] = 255;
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

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace engine {

class FontFace;
class TextureAsset;

// Where a rasterised glyph lies in the atlas and how it sits on the pen.
struct AtlasGlyph {
  int page = 0;
  int x = 0, y = 0;           // top-left texel in the page
  int width = 0, height = 0;  // 0 for a glyph without ink (a space)
  int left = 0, top = 0;      // pen to the left edge; baseline up to the top edge
};

// One texture's worth of glyphs. The texture is white with the coverage as alpha, so texts draw
// through the same tinted-texture path as images.
struct AtlasPage {
  std::vector<std::uint8_t> coverage;  // kPageSize * kPageSize, rows from the top
  std::shared_ptr<TextureAsset> texture;
  bool changed = false;  // glyphs were added since the texture was last filled
  // Shelves of the packer: the current row's top, height and the next free column.
  int shelf_y = 0, shelf_height = 0, shelf_x = 0;
};

// Rasterises glyphs once per font, size and glyph and keeps them on pages that the renderer
// uploads as textures. Main thread only.
class GlyphAtlas {
 public:
  // The atlas every text of the process shares.
  static GlyphAtlas& Shared();

  static constexpr int kPageSize = 1024;
  static constexpr int kPadding = 1;  // empty texels around each glyph, against bleeding

  // The glyph, rasterised on first use.
  const AtlasGlyph& Get(FontFace& font, std::uint32_t glyph, int pixel_size);

  // The page's texture with every glyph placed so far.
  const std::shared_ptr<TextureAsset>& Texture(int page);
  const std::vector<AtlasPage>& pages() const { return pages_; }
  // How many glyphs were rasterised so far (each once).
  std::size_t rasterised() const { return glyphs_.size(); }

 private:
  AtlasGlyph Place(int width, int height);

  std::map<std::tuple<std::uint64_t, int, std::uint32_t>, AtlasGlyph> glyphs_;
  std::vector<AtlasPage> pages_;
};

}  // namespace engine

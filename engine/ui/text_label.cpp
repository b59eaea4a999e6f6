#include "engine/ui/text_label.h"

#include <vector>

#include "engine/bundle/font_asset.h"
#include "engine/render/draw_list.h"
#include "engine/render/text/builtin_font.h"
#include "engine/render/text/font_face.h"
#include "engine/render/text/glyph_atlas.h"

namespace engine {

const TextLayout* TextLabel::LayOut(const UiRect& rect, float scale) {
  const std::shared_ptr<FontFace> face = font && font->face() ? font->face() : BuiltinFont::Get();
  if (!face) return nullptr;  // no font at all: logged once by BuiltinFont
  LayoutKey key{text, face->id(), style, rect.size(), scale};
  if (!(key == key_)) {
    layout_ = LayOutText(*face, GlyphAtlas::Shared(), text, style, rect.size(), scale);
    key_ = std::move(key);
  }
  return &layout_;
}

void TextLabel::Populate(UiDrawContext& context, const UiRect& rect) {
  if (text.empty()) return;
  if (!LayOut(rect, context.scale_factor())) return;
  GlyphAtlas& atlas = GlyphAtlas::Shared();
  // One batch per atlas page, in the order the glyphs come.
  std::vector<Quad> quads;
  int page = -1;
  auto flush = [&] {
    if (!quads.empty())
      context.AddQuads(material_for_rendering(), atlas.Texture(page).get(), quads);
    quads.clear();
  };
  for (const GlyphQuad& glyph : layout_.quads) {
    if (glyph.page != page) {
      flush();
      page = glyph.page;
    }
    // Atlas rows count from the top, texture coordinates from the bottom.
    quads.push_back(Quad::Rect(rect.min + glm::vec2(glyph.left, glyph.bottom),
                               rect.min + glm::vec2(glyph.right, glyph.top),
                               {glyph.u_left, 1.0f - glyph.v_bottom},
                               {glyph.u_right, 1.0f - glyph.v_top}, drawn_color()));
  }
  flush();
}

}  // namespace engine

/*
 * Opens a font from memory with FreeType, shapes text with HarfBuzz and renders single glyphs to
 * coverage bitmaps. Both libraries work on one face that holds a single current size, so Shape,
 * Metrics and Rasterise lock the mutex and then call UseSize before touching it. Shape supplies
 * the glyph indices that Rasterise expects.
 */
#include "engine/render/text/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace engine {
namespace {

std::string FreeTypeReason(FT_Error error) {
  const char* text = FT_Error_String(error);
  return text ? text : "FreeType error " + std::to_string(error);
}

// Positions are in 1/64 pixel, so 832 becomes 13.0.
float FromSubpixels(hb_position_t value) {
  return static_cast<float>(value) / 64.0f;
}

// Sizes outside this range make FreeType fail or allocate huge bitmaps.
int ClampedSize(int pixel_size) {
  return std::clamp(pixel_size, 1, 512);
}

// The counter is atomic, so fonts opened on different threads still get distinct ids, starting at
// 1.
std::uint64_t NextId() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

}  // namespace

FontFace::FontFace(std::vector<std::uint8_t> bytes, std::string label)
    : label_(std::move(label)), id_(NextId()), bytes_(std::move(bytes)) {}

std::shared_ptr<FontFace> FontFace::Open(std::vector<std::uint8_t> bytes, std::string label) {
  // The object owns its handles from the start, so a throw below lets the destructor release
  // whatever was already opened.
  std::shared_ptr<FontFace> font(new FontFace(std::move(bytes), std::move(label)));
  if (FT_Error error = FT_Init_FreeType(&font->library_))
    throw std::runtime_error("FreeType cannot start: " + FreeTypeReason(error));
  // FreeType reads from this buffer without copying it, so bytes_ must stay unchanged for as long
  // as the face exists.
  FT_Error error = FT_New_Memory_Face(font->library_, font->bytes_.data(),
                                      static_cast<FT_Long>(font->bytes_.size()), 0, &font->face_);
  if (error)
    throw std::runtime_error("not a TrueType or OpenType font (" + FreeTypeReason(error) + ")");
  if (!FT_IS_SCALABLE(font->face_))
    throw std::runtime_error("not a TrueType or OpenType font (it has no outlines)");
  // HarfBuzz takes its scale from the face's current size, so a size must be set before the shaper
  // is created.
  font->UseSize(16);
  font->shaper_ = hb_ft_font_create_referenced(font->face_);
  return font;
}

FontFace::~FontFace() {
  if (shaper_) hb_font_destroy(shaper_);  // drops its reference to face_
  // The face goes before the library that owns it; bytes_ is destroyed only after this body has
  // run.
  if (face_) FT_Done_Face(face_);
  if (library_) FT_Done_FreeType(library_);
}

std::string FontFace::family() const {
  return face_->family_name ? face_->family_name : "";
}

// Changes state shared by all calls, so the caller holds mutex_; Open needs no lock because nobody
// else has the font yet.
void FontFace::UseSize(int pixel_size) {
  pixel_size = ClampedSize(pixel_size);
  if (pixel_size == pixel_size_) return;
  FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixel_size));
  // HarfBuzz keeps its own copy of the scale and would go on giving advances for the old size.
  if (shaper_) hb_ft_font_changed(shaper_);
  pixel_size_ = pixel_size;
}

std::vector<ShapedGlyph> FontFace::Shape(std::string_view utf8, int pixel_size) {
  std::lock_guard lock(mutex_);
  UseSize(pixel_size);
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, utf8.data(), static_cast<int>(utf8.size()), 0,
                     static_cast<int>(utf8.size()));
  // Script, direction and language are derived from the text itself, one set for the whole buffer,
  // so mixed directions are not split here.
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(shaper_, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
  std::vector<ShapedGlyph> glyphs(count);
  // After shaping, codepoint holds a glyph index, not a character, and cluster is the byte offset
  // in utf8 the glyph came from. Ligatures and marks can make the glyph count differ from the
  // character count.
  for (unsigned i = 0; i < count; ++i)
    glyphs[i] = {info[i].codepoint, info[i].cluster, FromSubpixels(position[i].x_advance),
                 FromSubpixels(position[i].x_offset), FromSubpixels(position[i].y_offset)};
  hb_buffer_destroy(buffer);
  return glyphs;
}

LineMetrics FontFace::Metrics(int pixel_size) {
  std::lock_guard lock(mutex_);
  UseSize(pixel_size);
  const FT_Size_Metrics& m = face_->size->metrics;
  return {FromSubpixels(static_cast<hb_position_t>(m.ascender)),
          FromSubpixels(static_cast<hb_position_t>(m.descender)),
          FromSubpixels(static_cast<hb_position_t>(m.height))};
}

GlyphBitmap FontFace::Rasterise(std::uint32_t glyph, int pixel_size) {
  std::lock_guard lock(mutex_);
  UseSize(pixel_size);
  GlyphBitmap out;
  if (FT_Load_Glyph(face_, glyph, FT_LOAD_DEFAULT) ||
      FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL))
    return out;  // a glyph that does not render leaves no ink
  const FT_Bitmap& bitmap = face_->glyph->bitmap;
  out.width = static_cast<int>(bitmap.width);
  out.height = static_cast<int>(bitmap.rows);
  out.left = face_->glyph->bitmap_left;
  out.top = face_->glyph->bitmap_top;
  out.coverage.resize(static_cast<std::size_t>(out.width) * out.height);
  // Source rows are pitch bytes apart and may be padded, while coverage is packed. With width 5
  // and pitch 8, row 2 is copied from offset 16 to offset 10.
  for (int row = 0; row < out.height; ++row)
    std::copy_n(bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch, out.width,
                out.coverage.begin() + static_cast<std::ptrdiff_t>(row) * out.width);
  return out;
}

}  // namespace engine

#include "engine/render/text/text_layout.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/render/text/font_face.h"
#include "engine/render/text/glyph_atlas.h"
#include "engine/render/text/utf8.h"

namespace engine {
namespace {

bool IsSpace(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\u3000';
}

// Ideographs, kana, hangul and full-width forms: a line may break on either side of them.
bool IsWideScript(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0x20000 && c <= 0x2FFFF);
}

// Closing punctuation stays on the line of the character before it.
bool StaysWithPrevious(char32_t c) {
  static constexpr std::u32string_view kClosing = U"，。、！？；：）》」』】〕〉”’…,.!?;:)]}%";
  return kClosing.find(c) != std::u32string_view::npos;
}

struct Glyph {
  ShapedGlyph shaped;
  char32_t character;  // the character of its cluster
  bool cluster_start;
};

struct Line {
  std::vector<Glyph> glyphs;
  float width = 0;        // without trailing spaces, in pixels
  std::size_t start = 0;  // the bytes of the text the line covers
  std::size_t end = 0;
};

// Trailing spaces stay in the glyph list but not in the width, so right-aligned and centred lines
// are placed by their visible end.
float WidthWithoutTrailingSpaces(const std::vector<Glyph>& glyphs) {
  std::size_t end = glyphs.size();
  while (end > 0 && IsSpace(glyphs[end - 1].character)) --end;
  float width = 0;
  for (std::size_t i = 0; i < end; ++i) width += glyphs[i].shaped.x_advance;
  return width;
}

std::vector<Glyph> ShapeParagraph(FontFace& font, std::string_view paragraph, int pixel_size) {
  std::vector<Glyph> glyphs;
  std::uint32_t previous_cluster = ~0u;
  for (const ShapedGlyph& shaped : font.Shape(paragraph, pixel_size)) {
    const char32_t character =
        shaped.cluster < paragraph.size() ? DecodeUtf8(paragraph, shaped.cluster).first : U' ';
    glyphs.push_back({shaped, character, shaped.cluster != previous_cluster});
    previous_cluster = shaped.cluster;
  }
  return glyphs;
}

bool MayBreakBefore(const std::vector<Glyph>& glyphs, std::size_t i) {
  // Glyphs of one cluster come from the same piece of text, so no break may fall between them.
  if (i == 0 || !glyphs[i].cluster_start) return false;
  const char32_t before = glyphs[i - 1].character;
  const char32_t here = glyphs[i].character;
  // Tested before the script rule, which would otherwise let an ideographic full stop start a
  // line.
  if (StaysWithPrevious(here)) return false;
  return IsSpace(before) || IsWideScript(before) || IsWideScript(here);
}

// Greedy wrapping: each line takes as many glyphs as fit, ending at the last break opportunity;
// a word longer than the line breaks where it overflows. Spaces at a wrap are dropped.
void WrapParagraph(std::vector<Glyph> glyphs, float max_width, bool wrap, std::size_t text_start,
                   std::size_t text_end, std::vector<Line>& out) {
  // Glyph clusters count from the paragraph's start; lines count in the whole text.
  for (Glyph& glyph : glyphs) glyph.shaped.cluster += static_cast<std::uint32_t>(text_start);
  auto byte_at = [&](std::size_t i) {
    return i < glyphs.size() ? std::size_t{glyphs[i].shaped.cluster} : text_end;
  };
  std::size_t start = 0;
  while (true) {
    std::size_t end = glyphs.size();
    if (wrap) {
      float x = 0;
      std::size_t last_break = start;
      for (std::size_t i = start; i < glyphs.size(); ++i) {
        if (i > start && MayBreakBefore(glyphs, i)) last_break = i;
        const bool overflows = x + glyphs[i].shaped.x_advance > max_width + 0.01f;
        if (overflows && i > start && !IsSpace(glyphs[i].character)) {
          end = last_break > start ? last_break : i;
          while (end > start + 1 && !glyphs[end].cluster_start) --end;
          break;
        }
        x += glyphs[i].shaped.x_advance;
      }
    }
    Line line;
    line.glyphs.assign(glyphs.begin() + start, glyphs.begin() + end);
    line.width = WidthWithoutTrailingSpaces(line.glyphs);
    line.start = byte_at(start);
    line.end = byte_at(end);
    out.push_back(std::move(line));
    start = end;
    while (start < glyphs.size() && IsSpace(glyphs[start].character)) ++start;
    if (start >= glyphs.size()) return;
  }
}

// The alignments form a grid of three rows (top, middle, bottom) of three columns (left, centre,
// right): how far the block sits across the free space, 0 at the left or top, 1 at the right or
// bottom.
float HorizontalShare(TextAlignment a) {
  // Relies on the enum's order: Center is 4, and both 4 % 3 and 4 / 3 give 1, so each share is
  // 0.5.
  return static_cast<float>(static_cast<int>(a) % 3) / 2;
}
float VerticalShare(TextAlignment a) {
  return static_cast<float>(static_cast<int>(a) / 3) / 2;
}

}  // namespace

std::optional<TextAlignment> TextAlignmentFromName(std::string_view name) {
  static constexpr std::pair<std::string_view, TextAlignment> kNames[] = {
      {"topLeft", TextAlignment::TopLeft},        {"top", TextAlignment::Top},
      {"topRight", TextAlignment::TopRight},      {"left", TextAlignment::Left},
      {"center", TextAlignment::Center},          {"right", TextAlignment::Right},
      {"bottomLeft", TextAlignment::BottomLeft},  {"bottom", TextAlignment::Bottom},
      {"bottomRight", TextAlignment::BottomRight}};
  for (const auto& [known, alignment] : kNames)
    if (known == name) return alignment;
  return std::nullopt;
}

TextLayout LayOutText(FontFace& font, GlyphAtlas& atlas, std::string_view text,
                      const TextStyle& style, glm::vec2 size, float pixels_per_unit) {
  TextLayout layout;
  if (!(style.font_size > 0) || !(pixels_per_unit > 0)) return layout;
  const int pixel_size =
      std::clamp(static_cast<int>(std::lround(style.font_size * pixels_per_unit)), 1, 512);
  const float units_per_pixel = style.font_size / static_cast<float>(pixel_size);
  const glm::vec2 box = size / units_per_pixel;  // the rectangle in glyph pixels

  std::vector<Line> lines;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    WrapParagraph(ShapeParagraph(font, text.substr(start, end - start), pixel_size), box.x,
                  style.horizontal_overflow == HorizontalOverflow::Wrap, start, end, lines);
    start = end + 1;
  }

  const LineMetrics metrics = font.Metrics(pixel_size);
  const float line_height = metrics.line_height * style.line_spacing;
  const float glyph_height = metrics.ascender - metrics.descender;
  auto block_height = [&](std::size_t count) {
    return count == 0 ? 0.0f : static_cast<float>(count - 1) * line_height + glyph_height;
  };
  if (style.vertical_overflow == VerticalOverflow::Truncate)
    while (!lines.empty() && block_height(lines.size()) > box.y + 0.01f) lines.pop_back();
  layout.line_count = text.empty() ? 0 : static_cast<int>(lines.size());

  const float block_top =
      box.y - (box.y - block_height(lines.size())) * VerticalShare(style.alignment);
  const float page = static_cast<float>(GlyphAtlas::kPageSize);
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const Line& line = lines[index];
    const float baseline =
        std::round(block_top - metrics.ascender - static_cast<float>(index) * line_height);
    float pen = std::round((box.x - line.width) * HorizontalShare(style.alignment));
    auto add_caret = [&](std::size_t byte) {
      layout.carets.push_back({byte, static_cast<int>(index), pen * units_per_pixel,
                               (baseline + metrics.descender) * units_per_pixel,
                               (baseline + metrics.ascender) * units_per_pixel});
    };
    for (const Glyph& glyph : line.glyphs) {
      if (glyph.cluster_start) add_caret(glyph.shaped.cluster);
      const AtlasGlyph& placed = atlas.Get(font, glyph.shaped.glyph, pixel_size);
      if (placed.width > 0) {
        const float left =
            std::round(pen + glyph.shaped.x_offset) + static_cast<float>(placed.left);
        const float top =
            baseline + std::round(glyph.shaped.y_offset) + static_cast<float>(placed.top);
        GlyphQuad quad;
        quad.page = placed.page;
        quad.left = left * units_per_pixel;
        quad.right = (left + static_cast<float>(placed.width)) * units_per_pixel;
        quad.top = top * units_per_pixel;
        quad.bottom = (top - static_cast<float>(placed.height)) * units_per_pixel;
        quad.u_left = static_cast<float>(placed.x) / page;
        quad.u_right = static_cast<float>(placed.x + placed.width) / page;
        quad.v_top = static_cast<float>(placed.y) / page;
        quad.v_bottom = static_cast<float>(placed.y + placed.height) / page;
        layout.quads.push_back(quad);
      }
      pen += glyph.shaped.x_advance;
    }
    // The line's end: where the next line starts, unless that is the same boundary.
    if (index + 1 == lines.size() || lines[index + 1].start != line.end) add_caret(line.end);
  }
  return layout;
}

}  // namespace engine

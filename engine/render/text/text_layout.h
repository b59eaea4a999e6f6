#pragma once

#include <glm/vec2.hpp>
#include <optional>
#include <string_view>
#include <vector>

namespace engine {

class FontFace;
class GlyphAtlas;

// Where the block of lines sits in its rectangle: three rows of three, in this order.
enum class TextAlignment {
  TopLeft,
  Top,
  TopRight,
  Left,
  Center,
  Right,
  BottomLeft,
  Bottom,
  BottomRight,
};
// Content names: "topLeft", "top", "topRight", "left", "center", "right", "bottomLeft",
// "bottom", "bottomRight".
std::optional<TextAlignment> TextAlignmentFromName(std::string_view name);

// Lines wider than the rectangle wrap onto further lines, or run on past its edge.
enum class HorizontalOverflow { Wrap, Overflow };
// Lines that do not fit the rectangle's height are left out, or drawn past its edge.
enum class VerticalOverflow { Truncate, Overflow };

struct TextStyle {
  float font_size = 14;  // in canvas units
  float line_spacing = 1;
  TextAlignment alignment = TextAlignment::TopLeft;
  HorizontalOverflow horizontal_overflow = HorizontalOverflow::Wrap;
  VerticalOverflow vertical_overflow = VerticalOverflow::Truncate;
  bool operator==(const TextStyle&) const = default;
};

// One glyph to draw: a rectangle in the text's rectangle (origin at its bottom-left corner, y
// up, canvas units) and the atlas texels it shows.
struct GlyphQuad {
  int page = 0;
  float left = 0, bottom = 0, right = 0, top = 0;
  float u_left = 0, v_top = 0, u_right = 0, v_bottom = 0;  // v counts from the page's top row
};

// A place a caret can stand: before the character that starts at `byte` of the text (or at the
// end of a line), at `x` on line `line` whose glyphs run from `bottom` to `top`. Canvas units
// in the text's rectangle, origin at its bottom-left corner.
struct CaretStop {
  std::size_t byte = 0;
  int line = 0;
  float x = 0;
  float bottom = 0;
  float top = 0;
};

struct TextLayout {
  std::vector<GlyphQuad> quads;
  int line_count = 0;  // lines drawn
  // Every character boundary of the lines drawn, in text order; an empty text has one stop
  // where its first character would go.
  std::vector<CaretStop> carets;
};

// Shapes, wraps and aligns UTF-8 text ("\n" starts a new line) in a rectangle of `size`.
// Glyphs are rasterised at font_size * pixels_per_unit pixels (the canvas's scale), so they map
// one to one onto the screen.
TextLayout LayOutText(FontFace& font, GlyphAtlas& atlas, std::string_view text,
                      const TextStyle& style, glm::vec2 size, float pixels_per_unit = 1);

}  // namespace engine

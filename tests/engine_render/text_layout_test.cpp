#include <gtest/gtest.h>

#include "engine/render/text/builtin_font.h"
#include "engine/render/text/font_face.h"
#include "engine/render/text/glyph_atlas.h"
#include "engine/render/text/text_layout.h"
#include "tests/support/box_font.h"

namespace {

using engine::TextAlignment;

class TextLayoutTest : public ::testing::Test {
 protected:
  std::shared_ptr<engine::FontFace> box_ = engine::FontFace::Open(testing_fonts::BoxFont(), "box");
  // Belongs to the fixture, so each test starts with an atlas of its own.
  engine::GlyphAtlas atlas_;

  engine::TextLayout Lay(std::string_view text, engine::TextStyle style, glm::vec2 size) {
    return engine::LayOutText(*box_, atlas_, text, style, size);
  }
};

TEST_F(TextLayoutTest, BoxGlyphsSitOnTheBaselineAtTheirAdvance) {
  engine::TextStyle style;
  style.font_size = 100;
  auto layout = Lay("AB", style, {1000, 200});
  ASSERT_EQ(layout.quads.size(), 2u);
  EXPECT_EQ(layout.line_count, 1);
  // Top-left: the ascender (80) hangs from the top edge (200), so the baseline is at 120.
  EXPECT_NEAR(layout.quads[0].left, 10, 1);
  EXPECT_NEAR(layout.quads[0].bottom, 120, 1);
  EXPECT_NEAR(layout.quads[0].top, 190, 1);
  // The first box starts at 10 and the advance is 80, so the second starts at 80 + 10 = 90. Y
  // points up here, so `top` is larger than `bottom`.
  EXPECT_NEAR(layout.quads[1].left, 90, 1);
}

// Where a caret can stand, as (byte, line, x) per stop, in a 1000 x 400 rectangle at size 100:
// box glyphs advance 80 units and the space 50.
TEST_F(TextLayoutTest, CaretStopsMarkEveryCharacterBoundaryOfTheLinesDrawn) {
  constexpr float kAnyX = -1;
  struct Stop {
    std::size_t byte;
    int line;
    float x;
  };
  struct Case {
    const char* what;
    const char* text;
    float width;
    TextAlignment alignment;
    std::vector<Stop> stops;
  };
  const Case cases[] = {
      {"one line", "AB", 1000, TextAlignment::TopLeft, {{0, 0, 0}, {1, 0, 80}, {2, 0, 160}}},
      {"a line break",
       "A\nB",
       1000,
       TextAlignment::TopLeft,
       {{0, 0, 0}, {1, 0, 80}, {2, 1, 0}, {3, 1, 80}}},
      {"a wrap drops the space",
       "AB CD",
       200,
       TextAlignment::TopLeft,
       {{0, 0, 0}, {1, 0, 80}, {2, 0, 160}, {3, 1, 0}, {4, 1, 80}, {5, 1, 160}}},
      {"empty text has its start", "", 1000, TextAlignment::TopLeft, {{0, 0, 0}}},
      {"centred empty text", "", 1000, TextAlignment::Top, {{0, 0, 500}}},
      // The box font has no "é": only the bytes of its stops are checked.
      {"two bytes a character",
       "\xC3\xA9"
       "A",
       1000,
       TextAlignment::TopLeft,
       {{0, 0, 0}, {2, 0, kAnyX}, {3, 0, kAnyX}}},
  };
  for (const Case& c : cases) {
    engine::TextStyle style;
    style.font_size = 100;
    style.alignment = c.alignment;
    const auto layout = Lay(c.text, style, {c.width, 400});
    ASSERT_EQ(layout.carets.size(), c.stops.size()) << c.what;
    for (std::size_t i = 0; i < c.stops.size(); ++i) {
      EXPECT_EQ(layout.carets[i].byte, c.stops[i].byte) << c.what << " stop " << i;
      EXPECT_EQ(layout.carets[i].line, c.stops[i].line) << c.what << " stop " << i;
      if (c.stops[i].x != kAnyX) {
        EXPECT_NEAR(layout.carets[i].x, c.stops[i].x, 1) << c.what << " stop " << i;
      }
      EXPECT_LT(layout.carets[i].bottom, layout.carets[i].top) << c.what << " stop " << i;
    }
  }
}

}  // namespace

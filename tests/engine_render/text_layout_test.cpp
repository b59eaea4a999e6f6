/*
 * Lays out text in a font of plain boxes, whose simple measurements let the position of each glyph
 * quad be worked out by hand.
 */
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

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/bundle/font_asset.h"
#include "engine/render/text/glyph_atlas.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/text_label.h"
#include "tests/engine_render/render_fixture.h"
#include "tests/support/box_font.h"

namespace {

using engine::HorizontalOverflow;
using engine::SceneObject;
using engine::TextAlignment;
using engine::TextLabel;
using render_testing::NearColor;

// Where the lit pixels of a picture are (rows from the top), and how many there are.
struct Ink {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  int count = 0;
  bool Inside(int l, int t, int r, int b) const {
    return count > 0 && left >= l && top >= t && right < r && bottom < b;
  }
};

Ink InkOf(const engine::Pixels& pixels, int x0 = 0, int y0 = 0, int x1 = 1 << 20,
          int y1 = 1 << 20) {
  Ink ink;
  for (int y = std::max(y0, 0); y < std::min(y1, pixels.height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, pixels.width); ++x) {
      const std::uint8_t* p = pixels.at(x, y);
      if (p[0] + p[1] + p[2] < 96) continue;
      ++ink.count;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  return ink;
}

// Texts on a 200 x 100 overlay canvas whose units are pixels.
class TextRenderTest : public render_testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    canvas_ = SceneObject::Create("Canvas");
    canvas_->AddComponent<engine::Canvas>();
  }

  // A label whose rectangle has its bottom-left corner at `position` (canvas units, y up).
  TextLabel* AddLabel(const std::string& text, glm::vec2 position, glm::vec2 size,
                      float font_size = 16) {
    auto* object = SceneObject::Create("Label", &canvas_->transform());
    auto* layout = object->AddComponent<engine::RectLayout>();
    layout->anchor_min = layout->anchor_max = {0, 0};
    layout->pivot = {0, 0};
    layout->anchored_position = position;
    layout->size_offset = size;
    auto* label = object->AddComponent<TextLabel>();
    label->text = text;
    label->style.font_size = font_size;
    return label;
  }

  static std::shared_ptr<engine::FontAsset> BoxFont() {
    const auto bytes = testing_fonts::BoxFont();
    return engine::FontAsset::Decode("box", bytes);
  }

  SceneObject* canvas_ = nullptr;
};

TEST_F(TextRenderTest, InkLiesInsideTheRectangleAndCjkGlyphsHaveInk) {
  // Rectangle x 20..180, y 30..70 from the bottom: rows 30..70 from the top.
  AddLabel("欢迎来到游戏大厅，祝您游戏愉快 Welcome to the hall", {20, 30}, {160, 40});
  const Ink ink = InkOf(Render());
  EXPECT_TRUE(ink.Inside(20, 30, 180, 70))
      << "ink " << ink.left << "," << ink.top << " .. " << ink.right << "," << ink.bottom;
  EXPECT_GT(ink.count, 300);
}

TEST_F(TextRenderTest, EveryCjkGlyphLeavesInk) {
  // One ideograph per label, each in its own cell: none may come out blank (a missing glyph or
  // an atlas slot that was never filled).
  const char* glyphs[] = {"网", "络", "异", "常", "请", "确", "认", "资", "源", "加"};
  for (int i = 0; i < 10; ++i) AddLabel(glyphs[i], {i * 20.0f, 40}, {20, 20});
  const engine::Pixels pixels = Render();
  for (int i = 0; i < 10; ++i)
    EXPECT_GT(InkOf(pixels, i * 20, 40, i * 20 + 20, 60).count, 10) << glyphs[i];
}

TEST_F(TextRenderTest, AlignmentMovesTheInk) {
  // Box glyphs at size 20: 16 units apart, ink from 2 to 14 of each; "AAA" is 48 wide with ink
  // from 2 to 46, 14 high above the baseline; a line is 20 high (ascender 16, descender 4).
  // Rectangle x 50..150, y 20..80 from the bottom (rows 20..80 from the top).
  struct Case {
    TextAlignment alignment;
    int left, top;  // where the ink starts, in picture pixels
  };
  const Case cases[] = {
      {TextAlignment::TopLeft, 52, 22},   {TextAlignment::Top, 78, 22},
      {TextAlignment::TopRight, 104, 22}, {TextAlignment::Left, 52, 42},
      {TextAlignment::Center, 78, 42},    {TextAlignment::BottomRight, 104, 62},
  };
  auto font = BoxFont();
  TextLabel* label = AddLabel("AAA", {50, 20}, {100, 60}, 20);
  label->font = font;
  for (const Case& c : cases) {
    label->style.alignment = c.alignment;
    const Ink ink = InkOf(Render());
    SCOPED_TRACE(static_cast<int>(c.alignment));
    EXPECT_NEAR(ink.left, c.left, 1);
    EXPECT_NEAR(ink.right, c.left + 43, 1);
    EXPECT_NEAR(ink.top, c.top, 1);
    EXPECT_NEAR(ink.bottom, c.top + 13, 1);
  }
}

TEST_F(TextRenderTest, WrappingMakesMoreLinesAndOverflowRunsOn) {
  auto font = BoxFont();
  // Ten glyphs of 16 in a rectangle 100 wide: six fit on a line.
  TextLabel* label = AddLabel("AAAAA AAAA", {10, 10}, {100, 80}, 20);
  label->font = font;
  const Ink wrapped = InkOf(Render());
  EXPECT_EQ(label->line_count(), 2);
  EXPECT_TRUE(wrapped.Inside(10, 10, 110, 90));
  EXPECT_NEAR(wrapped.bottom - wrapped.top, 20 + 13, 1);  // two lines, 20 apart

  label->style.horizontal_overflow = HorizontalOverflow::Overflow;
  const Ink overflowing = InkOf(Render());
  EXPECT_EQ(label->line_count(), 1);
  EXPECT_GT(overflowing.right, 110);  // past the rectangle's right edge
  EXPECT_NEAR(overflowing.bottom - overflowing.top, 13, 1);
}

TEST_F(TextRenderTest, CjkWrapsBetweenCharactersAndTruncatesLinesThatDoNotFit) {
  // Twenty ideographs of 16 pixels in 100 x 40: six to a line, and only two lines fit.
  TextLabel* label = AddLabel("正在解压资源此过程不消耗流量正在加载资源", {50, 30}, {100, 40});
  const Ink ink = InkOf(Render());
  EXPECT_EQ(label->line_count(), 2);
  EXPECT_TRUE(ink.Inside(50, 30, 150, 70));
  label->style.vertical_overflow = engine::VerticalOverflow::Overflow;
  Render();
  EXPECT_GE(label->line_count(), 4);
}

TEST_F(TextRenderTest, TextIsTintedAndDrawsInSiblingOrder) {
  auto* below = SceneObject::Create("Below", &canvas_->transform());
  below->AddComponent<engine::Image>()->color = {0, 0, 1, 1};  // fills the canvas: blue
  TextLabel* label = AddLabel("AAA", {0, 0}, {200, 100}, 40);
  label->font = BoxFont();
  label->style.alignment = TextAlignment::Center;
  label->color = {1, 0, 0, 1};
  const engine::Pixels over = Render();
  EXPECT_TRUE(NearColor(At(over, 100, 50), {255, 0, 0, 255}));  // the middle box's ink
  EXPECT_TRUE(NearColor(At(over, 5, 5), {0, 0, 255, 255}));

  // A later sibling covers the text.
  auto* above = SceneObject::Create("Above", &canvas_->transform());
  above->AddComponent<engine::Image>()->color = {0, 1, 0, 1};
  const engine::Pixels under = Render();
  EXPECT_TRUE(NearColor(At(under, 100, 50), {0, 255, 0, 255}));
}

TEST_F(TextRenderTest, AGlyphIsRasterisedOncePerFontAndSize) {
  TextLabel* label = AddLabel("游戏游戏", {0, 0}, {200, 100});
  Render();
  const std::size_t after_first = engine::GlyphAtlas::Shared().rasterised();
  AddLabel("戏游", {0, 50}, {200, 50});  // the same glyphs, the same size
  label->text = "游戏";
  Render();
  EXPECT_EQ(engine::GlyphAtlas::Shared().rasterised(), after_first);
  label->style.font_size = 24;  // a new size rasterises again
  Render();
  EXPECT_GT(engine::GlyphAtlas::Shared().rasterised(), after_first);
}

}  // namespace

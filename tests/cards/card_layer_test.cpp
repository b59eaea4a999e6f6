// Drag selection across a row: by the row's operations and by pointer input over the cards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/cards/card_table.h"

namespace {

using cards_test::CardTableTest;
using testing::ElementsAre;
using testing::HasSubstr;

// Five 3D cards c0..c4 at local x 0..4 of a row placed at x -2, listed in that order.
class CardLayerTest : public CardTableTest {
 protected:
  CardLayerTest() {
    Run("MakeFactory('faces')");
    Run("row = MakeRow(); row.transform.localPosition = Engine.Vector3.New(-2, 0, 0)");
    Run("cards = {}; for i = 0, 4 do cards[i] = Deal(row, 'Card3D', 'c' .. i, i); "
        "cards[i].shootDistance = 0.2 end");
    Take();
  }
  // The raised cards, as "01100".
  std::string Raised() {
    std::string state;
    for (int i = 0; i <= 4; ++i)
      state += Bool("cards[" + std::to_string(i) + "].isShooted") ? '1' : '0';
    return state;
  }
  // The pointer, held, over card i (world x i - 2), stepping across the gaps between.
  void DragTo(int from, int to) {
    const int step = to > from ? 1 : -1;
    for (int i = from; i != to; i += step) {
      PointerAt({i - 2 + step * 0.5f, 0.1f}, true);
      PointerAt({i + step - 2.0f, 0.1f}, true);
    }
  }
};

struct DragCase {
  const char* name;
  const char* calls;  // row calls after setTouchBegin(cards[first])
  int first;
  const char* raised;
};

std::ostream& operator<<(std::ostream& out, const DragCase& c) {
  return out << c.name;
}

class CalcShootCardTest : public CardLayerTest, public testing::WithParamInterface<DragCase> {};

TEST_P(CalcShootCardTest, TheSpanTakesTheDragsStateAndThePassedCardsTheOpposite) {
  const DragCase& c = GetParam();
  Run("row:setTouchBegin(cards[" + std::to_string(c.first) + "])");
  Run(c.calls);
  EXPECT_EQ(Raised(), c.raised);
}

INSTANTIATE_TEST_SUITE_P(
    Drags, CalcShootCardTest,
    testing::Values(DragCase{"RightRaisesTheSpan", "row:calcShootCard(cards[3], true)", 1, "01110"},
                    DragCase{"BackLeftLowersWhatIsNoLongerBetween",
                             "row:calcShootCard(cards[3], true); row:calcShootCard(cards[0], true)",
                             1, "11000"},
                    DragCase{"BackToTheFirstCardKeepsOnlyIt",
                             "row:calcShootCard(cards[4], true); row:calcShootCard(cards[2], true)",
                             2, "00100"},
                    DragCase{"ALoweringDragLowersTheSpan",
                             "for i = 0, 4 do cards[i]:SetShootUp(true, 'y') end; "
                             "row:calcShootCard(cards[2], false)",
                             0, "00011"},
                    DragCase{"CardsAtTheSameXAreBothInside",
                             "cards[3].transform.localPosition = Engine.Vector3.New(1, 0, 0); "
                             "row:calcShootCard(cards[1], true)",
                             1, "01010"}),
    testing::PrintToStringParamName());

TEST_F(CardLayerTest, ADragWithThePointerRaisesTheCardsItCrosses) {
  PointerAt({-1, 0.1f}, false);
  PointerAt({-1, 0.1f}, true);  // press on c1
  EXPECT_THAT(Take(), ElementsAre("row setTouchBegin"));
  DragTo(1, 3);
  EXPECT_EQ(Raised(), "01110");
  DragTo(3, 0);
  EXPECT_EQ(Raised(), "11000");
  PointerAt({-2, 0.1f}, false);  // released over c0: c1 hears it
  EXPECT_THAT(Take(), ElementsAre("c1 onShootUp"));
  EXPECT_EQ(Raised(), "11000");
  // A drag that begins on a raised card lowers.
  PointerAt({-2, 0.1f}, true);
  DragTo(0, 2);
  PointerAt({0, 0.1f}, false);
  EXPECT_EQ(Raised(), "00000");
}

TEST_F(CardLayerTest, AppendingSetsTheCardsRowAndKeepsTheOrder) {
  EXPECT_EQ(Number("#row.cardlist"), 5);
  EXPECT_TRUE(Bool("row.cardlist[1] == cards[0] and row.cardlist[5] == cards[4]"));
  Run("row:setTouchBegin(cards[2])");
  EXPECT_TRUE(Bool("row.firstTouchCard == cards[2]"));
}

TEST_F(CardLayerTest, CalcShootCardWithoutADragIsAnError) {
  EXPECT_THAT(ErrorOf("row:calcShootCard(cards[1], true)"), HasSubstr("before setTouchBegin"));
  Run("other = MakeRow()");
  EXPECT_THAT(ErrorOf("other:calcShootCard(cards[1], true)"), HasSubstr("before setTouchBegin"));
}

TEST_F(CardLayerTest, ADestroyedRowHearsNoOnDestroy) {
  Run("Engine.Object.Destroy(row.sceneObject)");
  Frames(1);
  EXPECT_THAT(Take(), testing::Not(testing::Contains("row OnDestroy")));
}

}  // namespace

namespace {

// Five 2D cards h0..h4 of a hand canvas, 40 units wide at x -100, -50, 0, 50, 100 (screen
// pixels, the canvas unscaled), raised by 20.
class HandDragTest : public CardTableTest {
 protected:
  HandDragTest() {
    Run("MakeFactory('faces')");
    Run("hand = MakeRow('Hand', 'hand')");
    Run("cards = {}; for i = 0, 4 do cards[i] = Deal(hand, 'Card2D', 'h' .. i, (i - 2) * 50); "
        "cards[i]:setCardData(i + 1, 0); cards[i]:ShowFront(false) end");
    Take();
  }
  std::string Raised() {
    std::string state;
    for (int i = 0; i <= 4; ++i)
      state += Bool("cards[" + std::to_string(i) + "].isShooted") ? '1' : '0';
    return state;
  }
  // The pointer over card i, 5 pixels above the middle of a lowered card.
  static glm::vec2 Over(float i) { return {(i - 2) * 0.5f, 0.05f}; }
  void DragTo(int from, int to) {
    const int step = to > from ? 1 : -1;
    for (int i = from; i != to; i += step) {
      PointerAt(Over(i + step * 0.5f), true);
      PointerAt(Over(static_cast<float>(i + step)), true);
    }
  }
};

TEST_F(HandDragTest, ADragAcrossTheHandRaisesTheCardsAndTheyDrawRaised) {
  PointerAt(Over(1), false);
  PointerAt(Over(1), true);
  EXPECT_THAT(Take(), ElementsAre("hand setTouchBegin"));
  DragTo(1, 3);
  PointerAt(Over(3), false);
  EXPECT_EQ(Raised(), "01110");
  EXPECT_THAT(Take(), ElementsAre("h1 onShootUp"));
  // Raised cards draw 20 higher: above the lowered cards' tops (y 330) and clear of y 280.
  const engine::Pixels pixels = Render();
  for (int i = 0; i <= 4; ++i) {
    const bool raised = i >= 1 && i <= 3;
    const float x = (i - 2) * 0.5f;
    EXPECT_EQ(FaceOf(PixelAt(pixels, {x, 0.4f})), raised ? i : -1) << i;
    EXPECT_EQ(FaceOf(PixelAt(pixels, {x, -0.25f})), raised ? -1 : i) << i;
  }
  // A tap on a raised card lowers it, hit where it is drawn.
  Tap({0, 0.35f});
  EXPECT_EQ(Raised(), "01010");
}

}  // namespace

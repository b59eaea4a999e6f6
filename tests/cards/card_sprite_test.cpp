// Cards dealt from packed templates, driven by real Lua and by pointer input, read back from
// the pixels they draw.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cards/card_sprite.h"
#include "tests/cards/card_table.h"

namespace {

using cards_test::CardTableTest;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class CardSpriteTest : public CardTableTest {
 protected:
  CardSpriteTest() {
    Run("MakeFactory('faces', 'others')");
    Run("row = MakeRow()");
  }
};

struct FaceCase {
  int value, clr, index;
};

TEST_F(CardSpriteTest, A3DCardShowsTheFaceOfItsCode) {
  const std::vector<FaceCase> cases = {{35, 0, 28}, {3, 2, 28},  {14, 3, 52}, {14, 0, 52},
                                       {15, 0, 53}, {79, 0, 53}, {1, 0, 0},   {61, 0, 51}};
  for (size_t i = 0; i < cases.size(); ++i) {
    const float x = -3.5f + static_cast<float>(i);
    Run("c = Deal(row, 'Card3D', 'c" + std::to_string(i) + "', " + std::to_string(x) + ")");
    Run("c:ShowFront(false); c:setCardData(" + std::to_string(cases[i].value) + ", " +
        std::to_string(cases[i].clr) + ")");
    EXPECT_EQ(Number("c.cardData"), cases[i].value + cases[i].clr * 16);
  }
  const engine::Pixels pixels = Render();
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(FaceOf(PixelAt(pixels, {-3.5f + static_cast<float>(i), -0.1f})), cases[i].index)
        << "code " << cases[i].value << ", " << cases[i].clr;
}

TEST_F(CardSpriteTest, AnOtherCardTakesItsFacesFromTheSecondSheet) {
  Run("a = Deal(row, 'Card3D', 'a', -1); a:ShowFront(false); a:setCardData(0x12, 0)");
  Run("b = Deal(row, 'Card3D', 'b', 1); b:IsOtherCard(); b:ShowFront(false); b:setCardData(0x12, "
      "0)");
  const engine::Pixels pixels = Render();
  EXPECT_EQ(FaceOf(PixelAt(pixels, {-1, -0.1f})), 14);
  EXPECT_EQ(FaceOf(PixelAt(pixels, {1, -0.1f}), cards_test::kNewGreen), 14);
}

TEST_F(CardSpriteTest, ACodeOutsideTheSheetKeepsTheFaceAndIsLogged) {
  Run("c = Deal(row, 'Card3D', 'c', 0); c:ShowFront(false); c:setCardData(5, 1)");
  for (const char* code : {"0, 0", "0x5D, 0", "-3, 0"}) {
    Run(std::string("c:setCardData(") + code + ")");
    EXPECT_EQ(FaceOf(PixelAt(Render(), {0, -0.1f})), 17) << code;
  }
  EXPECT_TRUE(LoggedLine("wong cardData:0"));
  EXPECT_TRUE(LoggedLine("wong cardData:93"));
  EXPECT_EQ(Number("c.cardData"), -3);
}

TEST_F(CardSpriteTest, ANewCardShowsItsBackAndShowingASideTwiceDoesNothing) {
  Run("c = Deal(row, 'Card3D', 'c', 0); c:setCardData(1, 0)");
  EXPECT_TRUE(FaceOf(PixelAt(Render(), {0, -0.1f})) == -1);
  EXPECT_EQ(PixelAt(Render(), {0, -0.1f}), cards_test::kBackColour);
  Run("c:ShowFront(false)");
  EXPECT_EQ(FaceOf(PixelAt(Render(), {0, -0.1f})), 0);
  // Already showing its face: a hidden card stays hidden.
  Run("c:setVisible(false); c:ShowFront(false)");
  EXPECT_FALSE(Bool("c.sceneObject.activeSelf"));
  Run("c:ShowBack(false)");
  EXPECT_TRUE(Bool("c.sceneObject.activeSelf"));
  EXPECT_EQ(PixelAt(Render(), {0, -0.1f}), cards_test::kBackColour);
}

TEST_F(CardSpriteTest, A3DTurnTakesTurnTimeInTwoHalvesAndNotifiesOnce) {
  Run("c = Deal(row, 'Card3D', 'c', 0); c:setCardData(2, 0); c:TurnCard()");
  Frames(7, 0.25 / 7);  // the first half: a quarter turn
  EXPECT_NEAR(Number("Angles(c).y"), 90, 0.01);
  EXPECT_TRUE(Bool("c.isFrant"));
  EXPECT_THAT(Take(), IsEmpty());
  Frames(8, 0.25 / 7);
  EXPECT_NEAR(std::abs(Number("Angles(c).y")), 180, 0.01);
  EXPECT_THAT(Take(), ElementsAre("c OnTurnComplete"));
  EXPECT_EQ(FaceOf(PixelAt(Render(), {0, -0.1f})), 1);
}

TEST_F(CardSpriteTest, ATurnDuringATurnEndsTheFirstAtOnceAndStartsAnother) {
  Run("c = Deal(row, 'Card3D', 'c', 0); c:setCardData(2, 0); c:TurnCard()");
  Frames(3, 0.1);  // 0.3 s: into the second half
  Run("c:TurnCard()");
  EXPECT_THAT(Take(), ElementsAre("c OnTurnComplete"));
  EXPECT_TRUE(Bool("c.isFrant"));
  Frames(6, 0.1);
  EXPECT_THAT(Take(), ElementsAre("c OnTurnComplete"));
  EXPECT_FALSE(Bool("c.isFrant"));
  EXPECT_NEAR(Number("Angles(c).y"), 0, 0.01);
  EXPECT_EQ(PixelAt(Render(), {0, -0.1f}), cards_test::kBackColour);
}

TEST_F(CardSpriteTest, ShowingASideWithoutAnimationFinishesARunningTurn) {
  Run("c = Deal(row, 'Card3D', 'c', 0); c:TurnCard()");
  Frames(4, 0.1);  // into the second half, face showing
  Run("c:ShowBack(false)");
  EXPECT_THAT(Take(), ElementsAre("c OnTurnComplete"));
  EXPECT_FALSE(Bool("c.isFrant"));
  EXPECT_NEAR(Number("Angles(c).y"), 0, 0.01);
  Run("c:ShowFront(true)");
  Frames(6, 0.1);
  EXPECT_THAT(Take(), ElementsAre("c OnTurnComplete"));
  EXPECT_TRUE(Bool("c.isFrant"));
}

TEST_F(CardSpriteTest, AListenerHearsInsteadOfTheCardsTable) {
  Run("c = Deal(row, 'Card3D', 'c', 0)");
  Run("c:setListener(function(event, t) Note('listener ' .. event .. ' ' .. tostring(t and "
      "t.object.name)) end)");
  Run("c:TurnCard()");
  Frames(6, 0.1);
  Tap({0, 0});
  EXPECT_THAT(Take(),
              ElementsAre("listener TurnComplete nil", "row setTouchBegin", "listener Shoot c"));
}

struct ShootCase {
  const char* calls;
  const char* position;  // the card's local position afterwards
  bool shooted;
};

TEST_F(CardSpriteTest, RaisingMovesAlongTheAxisOnceAndOnlyWhenAllowed) {
  const std::vector<ShootCase> cases = {
      {"c:SetShootUp(true, 'y'); c:SetShootUp(true, 'y')", "(0.00, 0.60, 0.00)", true},
      {"c:SetShootUp(true, 'y'); c:SetShootUp(false, 'y')", "(0.00, 0.00, 0.00)", false},
      {"c:SetShootUp(true, 'x')", "(0.60, 0.00, 0.00)", true},
      {"c.shootDistance = 0.25; c:SetShootUp(true, 'z')", "(0.00, 0.00, 0.25)", true},
      {"c:SetShootUp(true, 'up')", "(0.00, 0.00, 0.00)", true},
      {"c:SetShootUp(false, 'y')", "(0.00, 0.00, 0.00)", false},
      {"c.isShootAble = false; c:SetShootUp(true, 'y')", "(0.00, 0.00, 0.00)", false},
  };
  for (const ShootCase& c : cases) {
    Run("c = Deal(nil, 'Card3D', 'c', 0)");
    Run(c.calls);
    EXPECT_EQ(Text("tostring(c.transform.localPosition)"), c.position) << c.calls;
    EXPECT_EQ(Bool("c.isShooted"), c.shooted) << c.calls;
    Run("Engine.Object.Destroy(c.sceneObject)");
  }
}

TEST_F(CardSpriteTest, ATableWithSetShootUpTakesOverRaising) {
  Run("c = Deal(row, 'Card3D', 'c', 0)");
  Run("c.luaScript.SetShootUp = function(a, b) Note('SetShootUp ' .. tostring(a) .. ' ' .. "
      "tostring(b)) end");
  Run("c:SetShootUp(true, 'y')");
  EXPECT_THAT(Take(), ElementsAre("SetShootUp nil nil"));
  EXPECT_FALSE(Bool("c.isShooted"));
  EXPECT_EQ(Text("tostring(c.transform.localPosition)"), "(0.00, 0.00, 0.00)");
}

TEST_F(CardSpriteTest, TappingACardRaisesItAndTappingAgainLowersIt) {
  Run("c = Deal(row, 'Card3D', 'c', 0)");
  Tap({0, 0});
  EXPECT_TRUE(Bool("c.isShooted"));
  EXPECT_NEAR(Number("c.transform.localPosition.y"), 0.6, 1e-6);
  EXPECT_THAT(Take(), ElementsAre("row setTouchBegin", "c onShootUp"));
  EXPECT_EQ(cards::CardSprite::tmpShootState, 0);
  Tap({0, 0.6f});
  EXPECT_FALSE(Bool("c.isShooted"));
  EXPECT_NEAR(Number("c.transform.localPosition.y"), 0, 1e-6);
}

TEST_F(CardSpriteTest, GreyTintsTheFaceAndItsMarks) {
  Run("c = Deal(row, 'Card3D', 'c', 0); c:ShowFront(false); c:setCardData(1, 0)");
  Run("c:SetCardGray(true)");
  engine::Pixels pixels = Render();
  const glm::ivec4 face = PixelAt(pixels, {0, -0.1f});
  EXPECT_NEAR(face.r, cards_test::FaceRed(0) / 2, 2);
  EXPECT_NEAR(face.g, cards_test::kOldGreen / 2, 2);
  EXPECT_NEAR(PixelAt(pixels, {0.1f, 0.2f}).r, 128, 2);  // flagA
  Run("c:SetCardGray(false)");
  pixels = Render();
  EXPECT_EQ(FaceOf(PixelAt(pixels, {0, -0.1f})), 0);
  EXPECT_EQ(PixelAt(pixels, {0.1f, 0.2f}), glm::ivec4(255, 0, 255, 255));
}

TEST_F(CardSpriteTest, FlagsShowByPathAndAMissingOneIsLogged) {
  Run("c = Deal(row, 'Card3D', 'c', 0); c:ShowFront(false); c:setCardData(1, 0)");
  const glm::ivec4 mark{255, 0, 255, 255};
  EXPECT_NE(PixelAt(Render(), {-0.1f, 0.2f}), mark);
  Run("c:ShowFlag('obj/node/front/flagB', true)");
  EXPECT_EQ(PixelAt(Render(), {-0.1f, 0.2f}), mark);
  EXPECT_EQ(PixelAt(Render(), {0.1f, 0.2f}), mark);
  Run("c:ShowFlag('obj/node/front/flagA', false)");
  EXPECT_EQ(FaceOf(PixelAt(Render(), {0.1f, 0.2f})), 0);
  Run("c:ShowFlag('obj/node/front/nothing', true)");
  EXPECT_TRUE(LoggedLine("not found child:obj/node/front/nothing"));
}

TEST_F(CardSpriteTest, MarkedCardsTakeTwoOrderSlotsAboveTheRowsBase) {
  Run("c = Deal(row, 'Card3D', 'c', 0); c:setSortingOrder(3)");
  Run("function Order(path) return "
      "c.transform:Find(path).sceneObject:GetComponent(Engine.SpriteRenderer).sortingOrder end");
  EXPECT_EQ(Number("Order('obj/node/front')"), 105);
  EXPECT_EQ(Number("Order('obj/node/back')"), 105);
  EXPECT_EQ(Number("Order('obj/node/front/flagA')"), 106);
  EXPECT_EQ(Number("Order('obj/node/front/flagB')"), 106);
  Run("p = Deal(nil, 'Plain3D', 'p', 1); p:setSortingOrder(3)");
  EXPECT_EQ(Number("p.spriteRenderer.sortingOrder"), 3);
  EXPECT_EQ(Number("p.spriteRendererBk.sortingOrder"), 3);
  Run("lone = Deal(nil, 'Card3D', 'lone', 2)");
  EXPECT_THAT(ErrorOf("lone:setSortingOrder(3)"), HasSubstr("needs its row"));
}

TEST_F(CardSpriteTest, DestroyingACardEmptiesTheSharedFacesAndLeavesItsTableBound) {
  Run("c = Deal(row, 'Card3D', 'c', 0); t = c.luaScript");
  Run("Engine.Object.Destroy(c.sceneObject)");
  Frames(1);
  EXPECT_TRUE(cards::CardSprite::imgSprites.empty());
  EXPECT_TRUE(cards::CardSprite::imgSpritesWithTwoClrTag.empty());
  EXPECT_THAT(Take(), IsEmpty());  // no OnDestroy
  // The next card takes the faces from the factory again.
  Run("d = Deal(row, 'Card3D', 'd', 0); d:ShowFront(false); d:setCardData(3, 0)");
  EXPECT_EQ(FaceOf(PixelAt(Render(), {0, -0.1f})), 2);
}

TEST_F(CardTableTest, ACardBeforeTheFactoryIsLoggedAndCannotShowAFace) {
  Run("c = Deal(nil, 'Card3D', 'c', 0)");
  EXPECT_TRUE(Logged(engine::LogLevel::Error));
  EXPECT_THAT(ErrorOf("c:setCardData(1, 0)"), HasSubstr("no card faces"));
}

TEST_F(CardTableTest, ACardAfterClearedFacesHasNoFirstSheet) {
  Run("MakeFactory('faces', 'others'); factory:ClearSprites()");
  Run("c = Deal(nil, 'Card3D', 'c', 0)");
  EXPECT_TRUE(LoggedLine("OldSprites is null"));
  EXPECT_THAT(ErrorOf("c:setCardData(1, 0)"), HasSubstr("no card faces"));
}

class Card2DTest : public CardSpriteTest {
 protected:
  Card2DTest() { Run("hand = MakeRow('Hand', 'hand')"); }
};

TEST_F(Card2DTest, A2DCardShowsNoSideUntilAskedThenItsFace) {
  Run("c = Deal(hand, 'Card2D', 'c', -100); c:setCardData(0x25, 0)");
  const glm::ivec4 background = PixelAt(Render(), {2, 2});
  EXPECT_EQ(PixelAt(Render(), {-1, -0.2f}), background);
  Run("c:ShowFront(false)");
  EXPECT_EQ(FaceOf(PixelAt(Render(), {-1, -0.2f})), 30);
  Run("c:ShowBack(false)");
  EXPECT_EQ(PixelAt(Render(), {-1, -0.2f}), cards_test::kBackColour);
}

TEST_F(Card2DTest, A2DTurnNarrowsTheCardAndReturnsItWithTheOtherSide) {
  Run("c = Deal(hand, 'Card2D', 'c', 0); c:setCardData(1, 0); c:ShowBack(false)");
  Run("c:TurnCard()");
  Frames(5, 0.05);  // 0.25 s: edge on
  EXPECT_NEAR(Number("Angles(c).y"), 90, 0.01);
  EXPECT_TRUE(Bool("c.isFrant"));
  Frames(1, 0.15);  // most of the way back: face showing, still narrower
  engine::Pixels pixels = Render();
  EXPECT_EQ(FaceOf(PixelAt(pixels, {0, -0.2f})), 0);
  EXPECT_NE(FaceOf(PixelAt(pixels, {0.19f, -0.2f})), 0);
  Frames(2, 0.1);
  EXPECT_NEAR(Number("Angles(c).y"), 0, 0.01);
  EXPECT_THAT(Take(), ElementsAre("c OnTurnComplete"));
  pixels = Render();
  EXPECT_EQ(FaceOf(PixelAt(pixels, {0.19f, -0.2f})), 0);
}

TEST_F(Card2DTest, ARaised2DCardDrawsHigherAndItsMarkHides) {
  Run("c = Deal(hand, 'Card2D', 'c', 0); c:setCardData(1, 0); c:ShowFront(false)");
  const glm::ivec4 mark{255, 0, 255, 255};
  EXPECT_EQ(PixelAt(Render(), {0, 0}), mark);
  Run("c:ShowFlag('mark', false)");
  EXPECT_EQ(FaceOf(PixelAt(Render(), {0, 0})), 0);
  Run("c:SetShootUp(true, 'y')");
  engine::Pixels pixels = Render();
  EXPECT_EQ(FaceOf(PixelAt(pixels, {0, 0.45f})), 0);
  EXPECT_NE(FaceOf(PixelAt(pixels, {0, -0.25f})), 0);
  Run("c:ShowFlag('nothing', true)");
  EXPECT_TRUE(LoggedLine("not found child:nothing"));
}

TEST_F(Card2DTest, GreyTintsTheImagesOfTheFace) {
  Run("c = Deal(hand, 'Card2D', 'c', 0); c:setCardData(1, 0); c:ShowFront(false); "
      "c:SetCardGray(true)");
  const engine::Pixels pixels = Render();
  EXPECT_NEAR(PixelAt(pixels, {0, -0.2f}).r, cards_test::FaceRed(0) / 2, 2);
  EXPECT_NEAR(PixelAt(pixels, {0, 0}).r, 128, 2);
}

TEST_F(Card2DTest, TheOrderOfA2DCardIsItsPlaceAmongItsSiblings) {
  Run("a = Deal(hand, 'Card2D', 'a', 0); b = Deal(hand, 'Card2D', 'b', 10)");
  Run("a:setCardData(1, 0); b:setCardData(2, 0); a:ShowFront(false); b:ShowFront(false)");
  EXPECT_EQ(FaceOf(PixelAt(Render(), {0.05f, -0.2f})), 1);
  Run("a:setSortingOrder(1)");
  EXPECT_EQ(Number("a.transform:GetSiblingIndex()"), 1);
  EXPECT_EQ(FaceOf(PixelAt(Render(), {0.05f, -0.2f})), 0);
}

}  // namespace

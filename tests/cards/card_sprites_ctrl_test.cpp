// The face factory cuts the packed sheets as scripts ask it to.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cards/card_sprites_ctrl.h"
#include "tests/cards/card_table.h"

namespace {

using cards::CardSpritesCtrl;
using cards_test::CardTableTest;
using testing::HasSubstr;

struct RectCase {
  int width, height, index;
  engine::PixelRect rect;  // from the sheet's bottom-left
};

class FaceRectTest : public testing::TestWithParam<RectCase> {};

TEST_P(FaceRectTest, FacesAreCutFromTheBottomLeftOneColourARowFromTheTop) {
  const RectCase& c = GetParam();
  CardSpritesCtrl factory;
  factory.cardWidth = c.width;
  factory.cardHeight = c.height;
  EXPECT_EQ(factory.FaceRect(c.index), c.rect);
}

INSTANTIATE_TEST_SUITE_P(Faces, FaceRectTest,
                         testing::Values(RectCase{100, 150, 14, {100, 450, 100, 150}},
                                         RectCase{100, 150, 0, {0, 600, 100, 150}},
                                         RectCase{100, 150, 12, {1200, 600, 100, 150}},
                                         RectCase{100, 150, 52, {0, 0, 100, 150}},
                                         RectCase{100, 150, 64, {1200, 0, 100, 150}}));

TEST_F(CardTableTest, EachFaceSpriteShowsItsOwnCellOfThePackedSheet) {
  Run("MakeFactory('faces', 'others')");
  Run("old, new = factory:GetOldSprites(), factory:GetNewSprites()");
  EXPECT_EQ(Number("#old"), 65);
  EXPECT_EQ(Number("#new"), 65);
  auto* factory = CardSpritesCtrl::Instance.get();
  ASSERT_NE(factory, nullptr);
  const auto& faces = *factory->OldSprites;
  for (int index : {0, 14, 28, 51, 52, 64}) {
    const auto& sprite = *faces[index];
    // The middle of the sprite's rectangle, from the texture's bottom-left.
    const int x = static_cast<int>(sprite.rect().x + sprite.rect().width / 2);
    const int y =
        static_cast<int>(sprite.texture()->height() - sprite.rect().y - sprite.rect().height / 2);
    EXPECT_NEAR(sprite.texture()->GetPixel(x, y).r * 255, cards_test::FaceRed(index), 0.5)
        << "face " << index;
    EXPECT_EQ(sprite.pivot(), glm::vec2(0.5f));
    EXPECT_EQ(sprite.pixels_per_unit(), 100.0f);
  }
  EXPECT_EQ(Text("CardSpritesCtrl.textureName"), "faces");
  EXPECT_EQ(Text("CardSpritesCtrl.texturesWithTwoClrTagName"), "others");
}

TEST_F(CardTableTest, AGridBelowSpareRowsIsCutFromTheBottom) {
  Run("MakeFactory('tall')");
  const auto& faces = *CardSpritesCtrl::Instance->OldSprites;
  const auto& sprite = *faces[0];
  const int y = static_cast<int>(sprite.texture()->height() - sprite.rect().y - 1);
  EXPECT_NEAR(sprite.texture()->GetPixel(1, y).r * 255, cards_test::FaceRed(0), 0.5);
}

TEST_F(CardTableTest, CreateSpritesAgainKeepsTheFacesUntilATextureOfAnotherNameArrives) {
  Run("MakeFactory('faces', 'others')");
  Run("old1, new1 = factory:GetOldSprites()[1], factory:GetNewSprites()[1]");
  Run("factory:CreateSprites()");
  EXPECT_TRUE(Bool("factory:GetOldSprites()[1] == old1 and factory:GetNewSprites()[1] == new1"));
  Run("factory.OldCardTexture = Texture('tall'); factory:CreateSprites()");
  EXPECT_TRUE(Bool("factory:GetOldSprites()[1] ~= old1 and factory:GetNewSprites()[1] == new1"));
  EXPECT_EQ(Text("CardSpritesCtrl.textureName"), "tall");
  // Cleared faces are cut again even from the same textures.
  Run("old2 = factory:GetOldSprites()[1]; factory:ClearSprites(); factory:CreateSprites()");
  EXPECT_TRUE(Bool("factory:GetOldSprites()[1] ~= old2 and factory:GetNewSprites()[1] ~= new1"));
}

TEST_F(CardTableTest, ClearedFacesAreNilAndTheFirstSheetSaysSo) {
  Run("MakeFactory('faces', 'others')");
  Run("factory:ClearSprites()");
  EXPECT_TRUE(Bool("factory:GetNewSprites() == nil"));
  EXPECT_FALSE(LoggedLine("OldSprites is null"));
  EXPECT_TRUE(Bool("factory:GetOldSprites() == nil"));
  EXPECT_TRUE(LoggedLine("OldSprites is null"));
}

TEST_F(CardTableTest, SheetsThatCannotBeCutAreErrorsToTheScript) {
  Run("object = Engine.SceneObject.Instantiate(bundle:LoadAsset('Factory', 'GameObject'))");
  Run("factory = object:GetComponent(CardSpritesCtrl)");
  EXPECT_THAT(ErrorOf("factory:GetOldSprites()"), HasSubstr("never made"));
  EXPECT_THAT(ErrorOf("factory:GetNewSprites()"), HasSubstr("never made"));
  EXPECT_THAT(ErrorOf("factory:CreateSprites()"), HasSubstr("needs OldCardTexture"));
  Run("factory.OldCardTexture = Texture('small')");
  EXPECT_THAT(ErrorOf("factory:CreateSprites()"),
              HasSubstr("the sheet 'small' (100 x 100) does not hold 13 x 5 faces of 40 x 60"));
  Run("factory.OldCardTexture = Texture('faces'); factory.cardWidth = 0");
  EXPECT_THAT(ErrorOf("factory:CreateSprites()"), HasSubstr("does not hold 13 x 5 faces"));
  Run("factory.cardWidth = 40; factory:CreateSprites()");
  EXPECT_EQ(Number("#factory:GetOldSprites()"), 65);
}

TEST_F(CardTableTest, TheFirstLiveFactoryIsTheInstance) {
  Run("first = MakeFactory('faces')");
  Run("second = MakeFactory('faces')");
  EXPECT_TRUE(Bool("CardSpritesCtrl.Instance == first"));
  Run("Engine.Object.Destroy(first.sceneObject)");
  Frames(1);
  EXPECT_TRUE(Bool("CardSpritesCtrl.Instance == nil"));
  Run("third = MakeFactory('faces')");
  EXPECT_TRUE(Bool("CardSpritesCtrl.Instance == third"));
}

}  // namespace

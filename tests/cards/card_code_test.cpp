#include <gtest/gtest.h>

#include "cards/card_code.h"

namespace {

struct CodeCase {
  int value, clr;
  int cardData, index;
};

class CardCodeTest : public testing::TestWithParam<CodeCase> {};

TEST_P(CardCodeTest, CodeGivesCardDataAndFaceIndex) {
  const CodeCase& c = GetParam();
  const cards::CardCode card = cards::DecodeCard(c.value, c.clr);
  EXPECT_EQ(card.cardData, c.cardData);
  EXPECT_EQ(cards::FaceIndex(card), c.index);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, CardCodeTest,
    testing::Values(CodeCase{0x23, 0, 35, 28},  // one byte: colour 2, rank 3
                    CodeCase{3, 2, 35, 28},     // rank and colour apart
                    CodeCase{1, 0, 1, 0}, CodeCase{0x3D, 0, 61, 51},
                    CodeCase{0x41, 0, 65, 52},                           // colour 4, rank 1
                    CodeCase{0x4D, 0, 77, 64}, CodeCase{14, 3, 62, 52},  // specials ignore colour
                    CodeCase{14, 0, 14, 52}, CodeCase{15, 0, 15, 53}, CodeCase{0x4F, 0, 79, 53},
                    CodeCase{0, 0, 0, -1},        // outside the sheet
                    CodeCase{0x5D, 0, 93, 77}));  // a colour row the sheet does not have

}  // namespace

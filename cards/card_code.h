#pragma once

#include <cstdint>

namespace cards {

// A face sheet: 13 ranks by 5 colour rows of faces.
constexpr int kSheetColumns = 13;
constexpr int kSheetRows = 5;
constexpr int kFaceCount = kSheetColumns * kSheetRows;

// A card as the scripts set it: with `clr` 0, `value` is one byte, the colour in its high nibble
// and the rank in its low nibble; otherwise `value` is the rank and `clr` the colour.
struct CardCode {
  int32_t cardData = 0;  // value + clr * 16, what the card reports back
  int32_t rank = 0;
  int32_t colour = 0;
};

CardCode DecodeCard(int32_t value, int32_t clr);

// The index of the card's face in a sheet: colour * 13 + rank - 1, with the two special ranks
// 14 and 15 at 52 and 53 whatever their colour. May fall outside the sheet.
int32_t FaceIndex(const CardCode& card);

}  // namespace cards

#include "cards/card_code.h"

namespace cards {

CardCode DecodeCard(int32_t value, int32_t clr) {
  CardCode card;
  card.cardData = value + clr * 16;
  if (clr == 0) {
    card.colour = value / 16;
    card.rank = value % 16;
  } else {
    card.colour = clr;
    card.rank = value;
  }
  return card;
}

int32_t FaceIndex(const CardCode& card) {
  if (card.rank == 14) return 52;
  if (card.rank == 15) return 53;
  return card.colour * kSheetColumns + card.rank - 1;
}

}  // namespace cards

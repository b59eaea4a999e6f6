#include "cards/card_sprites_ctrl.h"

#include <stdexcept>

#include "cards/card_code.h"
#include "engine/log.h"

namespace cards {
namespace {

constexpr float kPixelsPerUnit = 100.0f;

std::optional<Sprites> FacesOrNothing(const std::optional<Sprites>& faces, const char* which) {
  if (!faces)
    throw std::runtime_error(std::string("CardSpritesCtrl: the ") + which +
                             " were never made; call CreateSprites first");
  if (faces->empty()) return std::nullopt;
  return faces;
}

}  // namespace

engine::Ref<CardSpritesCtrl> CardSpritesCtrl::Instance;
std::string CardSpritesCtrl::textureName;
std::string CardSpritesCtrl::texturesWithTwoClrTagName;

void CardSpritesCtrl::OnCreate() {
  if (!Instance) Instance = this;
}

void CardSpritesCtrl::OnDestroy() {
  ClearSprites();
}

engine::PixelRect CardSpritesCtrl::FaceRect(int index) const {
  const int column = index % kSheetColumns;
  const int row = kSheetRows - 1 - index / kSheetColumns;
  return {static_cast<float>(column * cardWidth), static_cast<float>(row * cardHeight),
          static_cast<float>(cardWidth), static_cast<float>(cardHeight)};
}

Sprites CardSpritesCtrl::CutSheet(const std::shared_ptr<engine::TextureAsset>& sheet) const {
  if (cardWidth <= 0 || cardHeight <= 0 || sheet->width() < cardWidth * kSheetColumns ||
      sheet->height() < cardHeight * kSheetRows)
    throw std::runtime_error("CardSpritesCtrl: the sheet '" + sheet->name() + "' (" +
                             std::to_string(sheet->width()) + " x " +
                             std::to_string(sheet->height()) + ") does not hold 13 x 5 faces of " +
                             std::to_string(cardWidth) + " x " + std::to_string(cardHeight));
  Sprites faces;
  faces.reserve(kFaceCount);
  for (int index = 0; index < kFaceCount; ++index) {
    engine::PixelRect rect = FaceRect(index);
    // Sprite rectangles count from the texture's top edge.
    rect.y = static_cast<float>(sheet->height()) - rect.y - rect.height;
    faces.push_back(
        std::make_shared<engine::SpriteAsset>(sheet->name() + "_" + std::to_string(index), sheet,
                                              rect, glm::vec2(0.5f, 0.5f), kPixelsPerUnit));
  }
  return faces;
}

void CardSpritesCtrl::CreateSprites() {
  if (NewCardTexture &&
      (!NewSprites || NewSprites->empty() || texturesWithTwoClrTagName != NewCardTexture->name())) {
    NewSprites = CutSheet(NewCardTexture);
    texturesWithTwoClrTagName = NewCardTexture->name();
  }
  if (!OldCardTexture)
    throw std::runtime_error("CardSpritesCtrl: CreateSprites needs OldCardTexture");
  if (OldSprites && !OldSprites->empty() && textureName == OldCardTexture->name()) return;
  OldSprites = CutSheet(OldCardTexture);
  textureName = OldCardTexture->name();
}

std::optional<Sprites> CardSpritesCtrl::GetNewSprites() const {
  return FacesOrNothing(NewSprites, "NewSprites");
}

std::optional<Sprites> CardSpritesCtrl::GetOldSprites() const {
  auto faces = FacesOrNothing(OldSprites, "OldSprites");
  if (!faces) engine::Log::Error("OldSprites is null");
  return faces;
}

void CardSpritesCtrl::ClearSprites() {
  OldSprites.emplace();
  NewSprites.emplace();
}

}  // namespace cards

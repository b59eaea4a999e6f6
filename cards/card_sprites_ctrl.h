#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/bundle/sprite_asset.h"
#include "engine/bundle/texture_asset.h"
#include "engine/component.h"
#include "engine/object.h"

namespace cards {

using Sprites = std::vector<std::shared_ptr<engine::SpriteAsset>>;

// The card-face factory: one in the scene holds the two face sheets and cuts each into 65
// sprites that every card shares. A sheet is cut again only when its faces were cleared or a
// texture of another name was assigned.
class CardSpritesCtrl : public engine::Copyable<CardSpritesCtrl, engine::Behaviour> {
 public:
  // The factory the cards use: the first live one created.
  static engine::Ref<CardSpritesCtrl> Instance;
  // Names of the textures the current faces were cut from.
  static std::string textureName;
  static std::string texturesWithTwoClrTagName;

  std::shared_ptr<engine::TextureAsset> NewCardTexture;  // faces of cards marked other cards
  std::shared_ptr<engine::TextureAsset> OldCardTexture;  // faces of ordinary cards
  // Faces cut from the sheets; nothing until first cut, empty once cleared.
  std::optional<Sprites> OldSprites;
  std::optional<Sprites> NewSprites;
  int32_t cardWidth = 0;
  int32_t cardHeight = 0;

  // Cuts the sheets that changed since the last call. Throws std::runtime_error without
  // OldCardTexture, or when a sheet cannot hold 13 x 5 faces of cardWidth x cardHeight.
  void CreateSprites();
  // The faces of a sheet, or nothing when they were cleared; throws when they were never cut.
  std::optional<Sprites> GetNewSprites() const;
  std::optional<Sprites> GetOldSprites() const;
  void ClearSprites();

  // The rectangle of face `index` in pixels from the sheet's bottom-left corner (x, y, w, h).
  engine::PixelRect FaceRect(int index) const;

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  Sprites CutSheet(const std::shared_ptr<engine::TextureAsset>& sheet) const;
};

}  // namespace cards

#pragma once

namespace cards {

// Makes "CardSprite", "CardLayer" and "CardSpritesCtrl" components of templates.
void RegisterTemplateComponents();

}  // namespace cards

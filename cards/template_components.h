#pragma once

namespace cards {

// Makes "CardSprite", "CardLayer", "CardSpritesCtrl" and "AnimationPoker" components of
// templates.
void RegisterTemplateComponents();

}  // namespace cards

#pragma once

namespace cards {

// Makes "CardSprite", "CardLayer", "CardSpritesCtrl", "AnimationPoker" and "AnimController"
// components of templates.
void RegisterTemplateComponents();

}  // namespace cards

#pragma once

namespace engine {

// Registers the template component types "ClipAnimation" and "AnimationStateMachine" with the
// ComponentFactory (docs/content-format.md describes their properties).
void RegisterAnimationTemplateTypes();

}  // namespace engine

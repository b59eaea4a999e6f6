#pragma once

namespace avatar {

// Makes the avatar and effect components available to templates by their class names.
void RegisterTemplateComponents();

}  // namespace avatar

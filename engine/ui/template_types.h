#pragma once

namespace engine {

// Registers the template component types of the UI controls: "Button", "Slider", "Toggle",
// "ToggleGroup", "InputField", "ScrollRect", "Scrollbar" and "RectMask" (their properties are in
// docs/content-format.md).
void RegisterControlTemplateTypes();

}  // namespace engine

#pragma once

#include <glm/vec2.hpp>
#include <string>

namespace engine {

class Button;
class InputField;
class ScrollRect;
class SceneObject;
class Slider;
class Toggle;

// Ready-made controls in a plain default look, built from images and text labels under
// `parent` (a canvas or an element inside one), centred on `position` (canvas units from the
// parent's centre). Their parts are named so scripts and tests can find them:
//   button: "Text";
//   slider: "Background", "Fill Area/Fill", "Handle Slide Area/Handle";
//   toggle: "Background", "Background/Checkmark", "Label";
//   input field: "Text Area/Placeholder", "Text Area/Text";
//   scroll view: "Viewport" (masked), "Viewport/Content" (`content_height` high, from the top),
//                "Scrollbar Vertical/Sliding Area/Handle".
Button* CreateButton(SceneObject& parent, const std::string& name, const std::string& label,
                     glm::vec2 position = {0, 0}, glm::vec2 size = {160, 30});
Slider* CreateSlider(SceneObject& parent, const std::string& name, glm::vec2 position = {0, 0},
                     glm::vec2 size = {160, 20});
Toggle* CreateToggle(SceneObject& parent, const std::string& name, const std::string& label,
                     glm::vec2 position = {0, 0}, glm::vec2 size = {160, 20});
InputField* CreateInputField(SceneObject& parent, const std::string& name,
                             const std::string& placeholder, glm::vec2 position = {0, 0},
                             glm::vec2 size = {160, 30});
ScrollRect* CreateScrollView(SceneObject& parent, const std::string& name,
                             glm::vec2 position = {0, 0}, glm::vec2 size = {160, 200},
                             float content_height = 400);

}  // namespace engine

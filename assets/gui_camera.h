#pragma once

namespace engine {
class CanvasScaler;
}

namespace assets {

// Adds the UI camera the panel manager looks for: an object tagged "GuiCamera" whose camera
// sees only `ui_layer`, with its child "Canvas" (a canvas drawn over the shell's own screens, and
// its scaler) and the three layer nodes "Normal", "PopUp" and "Top" filling the canvas, later
// ones drawn on top. Returns the canvas's scaler for the caller to fit
// to the screen.
engine::CanvasScaler* AddGuiCamera(int ui_layer);

}  // namespace assets

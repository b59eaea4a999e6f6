#pragma once

#include "core/base.h"
#include "engine/object.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas_scaler.h"

namespace content {

// The first scene's entry view: stops its own sound source, starts the shell, fits the canvas to
// the screen's shape, plays the logo video and, when it ends, shows the loading screen (and the
// no-network dialog when there is no network) before giving its half of the start rendezvous. Its
// settings are assigned while its object is inactive; it starts when the object becomes active.
class Logo : public core::View {
 public:
  engine::Ref<engine::CanvasScaler> Canvas;
  engine::Ref<engine::SceneObject> manager;  // the manager host
  bool Test = false;                         // no video: the rendezvous call comes at once
  engine::Ref<engine::SceneObject> load;     // the loading screen "Local/Load"
  engine::Ref<engine::SceneObject> tip;      // the no-network dialog "Local/Tip"

  static inline const char* kLoadTemplate = "Local/Load";
  static inline const char* kTipTemplate = "Local/Tip";

  // Sets the canvas scaler's reference resolution and match for a screen of that size.
  static void FitCanvas(engine::CanvasScaler& scaler, int screen_width, int screen_height);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void OnVideoEnd();
  // A copy of a screen template as a child filling the logo's area.
  void Show(const engine::SceneObject& screen);

  int video_listener_ = 0;
};

}  // namespace content

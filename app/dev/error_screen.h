#pragma once

#include <string>

#include "engine/component.h"
#include "engine/object.h"

namespace engine {
class SceneObject;
class TextLabel;
}  // namespace engine

namespace app {

// Shows an uncaught script error over everything drawn, with its traceback, until the player
// dismisses it with a click or Escape; the game goes on underneath. Errors that come while it
// shows are counted on it, not stacked: a script failing in every frame gives one screen.
class ErrorScreen : public engine::Behaviour {
 public:
  // The object "Script Error" with its overlay canvas, hidden until a report.
  static ErrorScreen* Create();

  void Report(const std::string& text);
  bool showing() const;
  // What the screen says, as drawn.
  const std::string& text() const;

 protected:
  void OnFrame() override;

 private:
  void Refresh();

  engine::Ref<engine::SceneObject> panel_;
  engine::Ref<engine::TextLabel> label_;
  std::string first_;
  int more_ = 0;
  bool shown_this_frame_ = false;
};

}  // namespace app

#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/dev/dev_spaces.h"
#include "engine/component.h"
#include "engine/object.h"

namespace app {

class ErrorScreen;
class ScriptErrorSink;
class SourceWatcher;

// The script writer's loop while a development run plays: every frame it takes the settled
// changes of the spaces' source folders, runs a changed script again (ScriptReloader) and tells
// the scripts of a changed asset through "OnDevReload"("asset", "<space>/<folder>/<name>"), and
// shows the script errors that reach the log (an error line with a Lua traceback: whatever the
// frame, callback or start-up step that failed) on the error screen.
class DevLoop : public engine::Behaviour {
 public:
  // The object "Dev Loop" with its error screen, watching the spaces. Throws std::runtime_error
  // when the folders cannot be watched.
  static DevLoop* Create(std::vector<DevSpace> spaces);
  ~DevLoop() override;

  ErrorScreen* error_screen() const;

 protected:
  void OnFrame() override;
  void OnDestroy() override;

 private:
  void Changed(const DevSpace& space, const std::filesystem::path& file);
  void ScriptChanged(const std::string& module, const std::filesystem::path& file);
  void Failed(const std::string& text);

  std::vector<DevSpace> spaces_;
  std::unique_ptr<SourceWatcher> watcher_;
  std::shared_ptr<ScriptErrorSink> errors_;
  engine::Ref<ErrorScreen> screen_;
};

}  // namespace app

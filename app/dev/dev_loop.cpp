#include "app/dev/dev_loop.h"

#include <mutex>

#include "app/dev/error_screen.h"
#include "app/dev/script_reloader.h"
#include "app/dev/source_watcher.h"
#include "core/facade.h"
#include "engine/bundle/source_naming.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "scripting/lua_manager.h"

namespace app {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kTraceback = "stack traceback:";

// A script error as the log shows it: with its traceback, or with the place in a script.
bool IsScriptError(std::string_view line) {
  if (line.find(kTraceback) != std::string_view::npos) return true;
  constexpr std::string_view kScript = ".lua:";
  for (size_t at = line.find(kScript); at != std::string_view::npos;
       at = line.find(kScript, at + 1)) {
    size_t end = at + kScript.size();
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
    if (end > at + kScript.size() && line.substr(end).starts_with(": ")) return true;
  }
  return false;
}

}  // namespace

// Collects the log's script errors, from any thread, for the main thread to show.
class ScriptErrorSink : public engine::LogSink {
 public:
  void Write(engine::LogLevel level, std::string_view line) override {
    if (level != engine::LogLevel::Error || !IsScriptError(line)) return;
    std::lock_guard lock(mutex_);
    if (pending_.size() < kMaxPending) pending_.emplace_back(line);
  }
  std::vector<std::string> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(pending_, {});
  }

 private:
  static constexpr size_t kMaxPending = 64;
  std::mutex mutex_;
  std::vector<std::string> pending_;
};

namespace {

scripting::LuaManager* Lua() {
  return core::AppFacade::Instance().GetManager<scripting::LuaManager>("LuaManager");
}

}  // namespace

DevLoop* DevLoop::Create(std::vector<DevSpace> spaces) {
  std::vector<fs::path> roots;
  for (const DevSpace& space : spaces) roots.push_back(space.folder);
  auto watcher = std::make_unique<SourceWatcher>(roots);
  auto* object = engine::SceneObject::Create("Dev Loop");
  auto* loop = object->AddComponent<DevLoop>();
  loop->spaces_ = std::move(spaces);
  loop->watcher_ = std::move(watcher);
  ErrorScreen* screen = ErrorScreen::Create();
  loop->screen_ = screen;
  loop->errors_ = std::make_shared<ScriptErrorSink>();
  engine::Log::AddSink(loop->errors_);
  return loop;
}

DevLoop::~DevLoop() = default;

ErrorScreen* DevLoop::error_screen() const {
  return screen_.get();
}

void DevLoop::OnDestroy() {
  engine::Log::RemoveSink(errors_);
}

void DevLoop::OnFrame() {
  if (ErrorScreen* screen = screen_.get())
    for (const std::string& error : errors_->Take()) screen->Report(error);
  for (const fs::path& file : watcher_->Poll())
    for (const DevSpace& space : spaces_) {
      const fs::path relative = file.lexically_relative(space.folder);
      if (relative.empty() || *relative.begin() == "..") continue;
      Changed(space, relative);
      break;
    }
}

void DevLoop::Changed(const DevSpace& space, const fs::path& relative) {
  const fs::path file = space.folder / relative;
  std::error_code ec;
  const bool gone = !fs::exists(file, ec);
  if (*relative.begin() == "lua") {
    if (relative.extension() != ".lua") return;
    const std::string module =
        relative.lexically_relative("lua").replace_extension().generic_string();
    if (gone) {
      engine::Log::Warning("dev: " + module + ".lua was removed; what it defined stays loaded");
      return;
    }
    ScriptChanged(module, file);
    return;
  }
  const auto asset = engine::ClassifySourceFile(relative.filename().string());
  if (!asset) return;  // not an asset file (a shader's source is told with its shader's folder)
  const std::string name = space.name + "/" + relative.begin()->string() + "/" + asset->name;
  engine::Log::Info("dev: " + name + (gone ? " was removed" : " changed"));
  if (Lua())
    if (const std::string error = ScriptReloader(*Lua()).Tell("asset", name); !error.empty())
      Failed("OnDevReload failed: " + error);
}

void DevLoop::ScriptChanged(const std::string& module, const fs::path& file) {
  scripting::LuaManager* lua = Lua();
  if (!lua) return;
  ScriptReloader reloader(*lua);
  if (const std::string error = reloader.Reload(module, file); !error.empty()) {
    Failed("dev: " + module + ".lua was not reloaded, the old code keeps running: " + error);
    return;
  }
  engine::Log::Info("dev: " + module + ".lua reloaded");
  if (const std::string error = reloader.Tell("script", module); !error.empty())
    Failed("OnDevReload failed: " + error);
}

void DevLoop::Failed(const std::string& text) {
  // The screen hears it through the log.
  engine::Log::Error(text);
}

}  // namespace app

#pragma once

#include <functional>
#include <string>

#include "engine/object.h"
#include "engine/scene_object.h"

namespace content {

// Turns a scene-object template of the engine's built-in resources ("Local/Load") into an
// inactive scene object that views copy; empty when the path holds no scene-object template.
// The scene side that builds objects from templates installs the loader.
using TemplateLoader = std::function<engine::Ref<engine::SceneObject>(const std::string& path)>;

void SetBuiltinTemplateLoader(TemplateLoader loader);
// The template at `path`, or empty (with a warning) when there is none or no loader yet.
engine::Ref<engine::SceneObject> LoadBuiltinTemplate(const std::string& path);

// The loader as it was when the object was made, given back when it goes: code that installs a
// loader of its own for a while (a test, say) leaves the process's loader as it found it.
class ScopedBuiltinTemplateLoader {
 public:
  ScopedBuiltinTemplateLoader();
  ~ScopedBuiltinTemplateLoader();
  ScopedBuiltinTemplateLoader(const ScopedBuiltinTemplateLoader&) = delete;
  ScopedBuiltinTemplateLoader& operator=(const ScopedBuiltinTemplateLoader&) = delete;

 private:
  TemplateLoader saved_;
};

}  // namespace content

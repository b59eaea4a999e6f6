#include "content/builtin_templates.h"

#include "engine/log.h"

namespace content {
namespace {

// Built on first use, so a loader can be installed even during static initialisation.
TemplateLoader& Loader() {
  static TemplateLoader loader;
  return loader;
}

}  // namespace

void SetBuiltinTemplateLoader(TemplateLoader loader) {
  Loader() = std::move(loader);
}

ScopedBuiltinTemplateLoader::ScopedBuiltinTemplateLoader() : saved_(Loader()) {}

ScopedBuiltinTemplateLoader::~ScopedBuiltinTemplateLoader() {
  Loader() = std::move(saved_);
}

engine::Ref<engine::SceneObject> LoadBuiltinTemplate(const std::string& path) {
  engine::Ref<engine::SceneObject> found = Loader() ? Loader()(path) : nullptr;
  if (!found)
    engine::Log::Warning("the built-in template " + path + " is not available; it is left out");
  return found;
}

}  // namespace content

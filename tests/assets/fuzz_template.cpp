// Fuzz target: arbitrary bytes decoded as a scene-object template and, when they decode, built
// with the shell's template components, stepped for a frame and destroyed again, as a panel or
// prefab load does.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "content/template_components.h"
#include "engine/bundle/template_asset.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/template_instantiation.h"
#include "engine/world.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetEnabled(false);
  content::InstallBuiltinTemplates();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::shared_ptr<engine::TemplateAsset> asset;
  try {
    asset = engine::TemplateAsset::Decode("fuzz", std::span(data, size));
  } catch (const std::runtime_error&) {
    return 0;  // refused with a reason: what a damaged template should get
  }
  // One frame with the copy alive, then its deferred destruction at the end of the next.
  static engine::Loop loop(engine::World::Get());
  if (engine::SceneObject* copy = engine::InstantiateTemplate(*asset)) {
    loop.Step(1.0 / 30);
    engine::World::Get().Destroy(copy);
    loop.Step(1.0 / 30);
  }
  return 0;
}

// Panels and pools as the scripts use them: showing a panel of 50 controls from its cached
// template and from a bundle not yet open (create, activate, first frame), and Get/Release pairs
// of an object pool.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "assets/gui_camera.h"
#include "assets/object_pool_manager.h"
#include "assets/panel_manager.h"
#include "assets/resource_manager.h"
#include "content/template_components.h"
#include "core/facade.h"
#include "engine/bundle/template_asset.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/paths.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/world.h"
#include "scripting/behaviours/lua_panel_behaviour.h"
#include "tools/hallpack/hallpack.h"

namespace {

namespace fs = std::filesystem;
constexpr int kControls = 50;
constexpr const char* kPanel = "ShopPanel";

// A panel of 50 buttons in a grid, each an image with a label.
std::string PanelTemplate() {
  std::string children;
  for (int i = 0; i < kControls; ++i) {
    const int x = (i % 5) * 200 - 400, y = (i / 5) * 90 - 400;
    if (i) children += ",";
    children += R"({"name": "Item)" + std::to_string(i) + R"(", "layer": 5, "components": [
      {"type": "RectTransform", "properties": {"anchoredPosition": [)" +
                std::to_string(x) + ", " + std::to_string(y) + R"(], "sizeDelta": [180, 80]}},
      {"type": "Image", "properties": {"color": [0.9, 0.6, 0.2, 1]}}, {"type": "Button"}],
      "children": [{"name": "Text", "layer": 5, "components": [
        {"type": "RectTransform", "properties": {"anchorMin": [0, 0], "anchorMax": [1, 1],
          "sizeDelta": [0, 0]}},
        {"type": "Text", "properties": {"text": "商品", "fontSize": 30}}]}]})";
  }
  return R"({"name": "ShopPanel", "layer": 5, "components": [
    {"type": "RectTransform", "properties": {"anchorMin": [0, 0], "anchorMax": [1, 1]}},
    {"type": "Image", "properties": {"color": [0.1, 0.1, 0.2, 1]}},
    {"type": "LuaPanelBehaviour", "properties": {"luafile": "none"}}],
    "children": [)" +
         children + "]}";
}

// The space "Lobby" with the panel in its bundle "ui", packed by hallpack into a fresh data
// path; the UI camera, the bundle manager, the panel manager and the pool manager.
class PanelScene {
 public:
  PanelScene() {
    std::string pattern = (fs::temp_directory_path() / "hallshell-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    engine::Device::Get().set_platform(engine::Platform::Android);
    engine::Device::Get().set_screen_size(540, 960);
    engine::Paths::Get().set_persistent_folder(folder_.string());
    engine::Paths::Get().set_data_folder((folder_ / "app").string());
    const fs::path source = folder_ / "src" / "Lobby";
    Write(source / "lua" / "Main.lua", "-- scripts\n");
    Write(source / "ui" / (std::string(kPanel) + ".template.json"), PanelTemplate());
    std::ostringstream out, err;
    const std::vector<std::string> args = {
        source.string(), "--version", "1.0", "--shipped", (folder_ / "trq").string(), "--quiet"};
    if (hallpack::Run(args, out, err) != 0) std::abort();
    content::InstallBuiltinTemplates();
    scripting::RegisterPanelTemplateType();
    engine::SceneObject::Create("GameManager");
    auto& facade = core::AppFacade::Instance();
    assets::AddGuiCamera(5)->reference_resolution = {1080, 1920};
    panels = facade.AddManager<assets::PanelManager>("PanelManager");
    resources = facade.AddManager<assets::ResourceManager>("ResourceManager");
    pools = facade.AddManager<assets::ObjectPoolManager>("ObjectPoolManager");
    bool ready = false;
    resources->Initialize("Lobby", [&] { ready = true; });
    StepUntil([&] { return ready; });
  }
  ~PanelScene() {
    engine::World::Get().Shutdown();
    fs::remove_all(folder_);
  }

  template <class Condition>
  void StepUntil(const Condition& condition) {
    for (int i = 0; i < 100000 && !condition(); ++i) {
      loop.Step(1.0 / 30);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    if (!condition()) std::abort();
  }
  void Show() { panels->ShowPanel("Lobby", "ui", kPanel, nullptr); }
  bool Shown() const { return engine::World::Get().FindObject(kPanel) != nullptr; }
  // Destroys the panel's object; the manager makes the panel anew from its cached template.
  void DropPanelKeepingTemplate() {
    engine::World::Get().Destroy(engine::World::Get().FindObject(kPanel));
    loop.Step(1.0 / 30);
  }
  // Forgets the panel and its template and closes its bundle.
  void DropPanelAndBundle() {
    panels->DestroyPanel({kPanel});
    loop.Step(1.0 / 30);
    resources->UnloadAssetBundle("Lobby", "ui", true);
  }

  engine::Loop loop{engine::World::Get()};
  assets::PanelManager* panels = nullptr;
  assets::ResourceManager* resources = nullptr;
  assets::ObjectPoolManager* pools = nullptr;

 private:
  static void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  fs::path folder_;
};

PanelScene& Scene() {
  static PanelScene scene;
  return scene;
}

void BM_ShowPanelFromCachedTemplate(benchmark::State& state) {
  PanelScene& scene = Scene();
  scene.Show();
  scene.StepUntil([&] { return scene.Shown(); });
  for (auto _ : state) {
    state.PauseTiming();
    scene.DropPanelKeepingTemplate();
    state.ResumeTiming();
    scene.Show();               // create from the template, activate
    scene.loop.Step(1.0 / 30);  // its first frame
  }
  if (!scene.Shown()) state.SkipWithError("the panel was not shown");
}
BENCHMARK(BM_ShowPanelFromCachedTemplate)->Unit(benchmark::kMicrosecond);

void BM_ShowPanelFromBundleNotYetOpen(benchmark::State& state) {
  PanelScene& scene = Scene();
  for (auto _ : state) {
    state.PauseTiming();
    scene.DropPanelAndBundle();
    state.ResumeTiming();
    scene.Show();  // open the bundle, load the template, create, first frame
    scene.StepUntil([&] { return scene.Shown(); });
  }
}
BENCHMARK(BM_ShowPanelFromBundleNotYetOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PoolGetReleasePairs(benchmark::State& state) {
  PanelScene& scene = Scene();
  std::shared_ptr<engine::TemplateAsset> chip;
  scene.resources->LoadAsset(
      engine::AssetKind::Template, "Lobby", "ui", {kPanel},
      [&](const assets::ResourceManager::Result& r) {
        chip = std::dynamic_pointer_cast<engine::TemplateAsset>(r.at(0));
      },
      nullptr);
  scene.StepUntil([&] { return chip != nullptr; });
  scene.pools->CreatePool("chips", 1, chip);
  for (auto _ : state)
    for (int i = 0; i < 1000; ++i) scene.pools->Release("chips", scene.pools->Get("chips"));
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PoolGetReleasePairs)->Unit(benchmark::kMicrosecond);

}  // namespace

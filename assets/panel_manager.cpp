#include "assets/panel_manager.h"

#include <algorithm>
#include <any>
#include <cctype>

#include "assets/resource_manager.h"
#include "engine/bundle/template_asset.h"
#include "engine/log.h"
#include "engine/physics/camera.h"
#include "engine/scene_object.h"
#include "engine/template_instantiation.h"
#include "engine/transform.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_layout.h"
#include "engine/world.h"
#include "scripting/behaviours/lua_panel_behaviour.h"

namespace assets {
namespace {

constexpr int kUiRenderLayer = 5;
constexpr const char* kLayerNames[] = {"Normal", "PopUp", "Top"};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool Listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Every panel component below `transform` (itself first), in hierarchy order, on active objects.
void CollectPanels(engine::Transform& transform,
                   std::vector<scripting::LuaPanelBehaviour*>& found) {
  engine::SceneObject* object = transform.scene_object();
  if (!object->active_self()) return;
  for (const auto& component : object->components())
    if (auto* panel = dynamic_cast<scripting::LuaPanelBehaviour*>(component.get());
        panel && !component->destroyed())
      found.push_back(panel);
  for (engine::Transform* child : transform.children()) CollectPanels(*child, found);
}

}  // namespace

int PanelManager::Hierarchy(const std::string& asset) {
  const std::string name = Lower(asset);
  if (name.find("top") != std::string::npos) return kTop;
  if (name.find("popup") != std::string::npos) return kPopUp;
  return kNormal;
}

bool PanelManager::PanelTable::Has(const std::string& name) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const auto& entry) { return entry.first == name; });
}

PanelManager::PanelRef* PanelManager::PanelTable::Find(const std::string& name) {
  for (auto& [key, panel] : entries_)
    if (key == name) return &panel;
  return nullptr;
}

void PanelManager::PanelTable::Add(const std::string& name, PanelRef panel) {
  if (!Has(name)) entries_.emplace_back(name, std::move(panel));
}

void PanelManager::PanelTable::Remove(const std::string& name) {
  std::erase_if(entries_, [&](const auto& entry) { return entry.first == name; });
}

scripting::LuaPanelBehaviour* PanelManager::View(const PanelRef& panel) {
  return panel.get();
}

void PanelManager::OnCreate() {
  if (engine::SceneObject* tagged = engine::World::Get().FindObjectWithTag("GuiCamera"))
    if (auto* camera = tagged->GetComponent<engine::Camera>()) m_UICamera = camera;
  engine::Camera* camera = m_UICamera.get();
  engine::Transform* canvas = camera ? camera->transform().Find("Canvas") : nullptr;
  if (!canvas) {
    engine::Log::Warning(
        "PanelManager: no camera tagged \"GuiCamera\" with a child \"Canvas\"; panels are "
        "placed at the scene's root");
    return;
  }
  m_Canvas = canvas;
  m_cScaler = canvas->scene_object()->GetComponent<engine::CanvasScaler>();
  for (int layer = 0; layer < 3; ++layer) m_Parent[layer] = canvas->Find(kLayerNames[layer]);
  m_Normal = m_Parent[kNormal];
  m_PopUp = m_Parent[kPopUp];
  m_Top = m_Parent[kTop];
  Register(canvas);
}

void PanelManager::OnDestroy() {
  m_dALLGo.clear();
  m_dALLUIPanel.Clear();
  m_dShowUIPanel.Clear();
  m_sUIPanel.clear();
  loadings.clear();
  m_UICamera = nullptr;
  m_Canvas = nullptr;
  m_cScaler = nullptr;
  m_Parent = {};
  m_Normal = m_PopUp = m_Top = nullptr;
}

void PanelManager::Register(engine::Transform* parent) {
  if (!parent) return;
  std::vector<scripting::LuaPanelBehaviour*> panels;
  CollectPanels(*parent, panels);
  for (scripting::LuaPanelBehaviour* panel : panels) {
    const std::string& name = panel->scene_object()->name();
    if (name.find("PopUp") != std::string::npos) m_sUIPanel.push_back({name, panel});
    m_dALLUIPanel.Add(name, panel);
    m_dShowUIPanel.Add(name, panel);
  }
}

void PanelManager::CoverStep(int layer) {
  if (layer != kNormal) CoverNormalPanel(true);
  if (m_sUIPanel.empty()) return;
  scripting::LuaPanelBehaviour* top = View(m_sUIPanel.back().panel);
  if (!top) return;
  if (layer == kPopUp) top->Hiding();
  if (layer == kTop) top->TopPush();
}

void PanelManager::CoverNormalPanel(bool push) {
  if (!push && !m_sUIPanel.empty()) return;
  // A script told here may show or hide panels: the names are taken first, and each panel is
  // looked up again before it is told.
  Names names;
  for (const auto& [name, panel] : m_dShowUIPanel.entries())
    if (Hierarchy(name) == kNormal) names.push_back(name);
  for (const std::string& name : names) {
    PanelRef* panel = m_dShowUIPanel.Find(name);
    scripting::LuaPanelBehaviour* view = panel ? View(*panel) : nullptr;
    if (!view) continue;
    if (push) {
      view->TopPush();
    } else {
      view->TopPop();
    }
  }
}

void PanelManager::ShowPanel(const std::string& manifest, const std::string& assetbundle,
                             const std::string& asset, LuaFunc func) {
  const int layer = Hierarchy(asset);
  if (PanelRef* existing = m_dALLUIPanel.Find(asset)) {
    const PanelRef panel = *existing;
    scripting::LuaPanelBehaviour* view = View(panel);
    if (!view) {
      // Its object was destroyed behind the manager's back: the panel is made anew.
      m_dALLUIPanel.Remove(asset);
      m_dShowUIPanel.Remove(asset);
    } else {
      CoverStep(layer);
      if (!View(panel)) return;
      view->Display();
      if (!View(panel)) return;
      panel->transform().SetAsLastSibling();
      m_dShowUIPanel.Add(asset, panel);
      if (layer == kPopUp) m_sUIPanel.push_back({asset, panel});
      CallWith(func, view);
      return;
    }
  }
  if (auto cached = m_dALLGo.find(asset); cached != m_dALLGo.end()) {
    const std::shared_ptr<engine::TemplateAsset> prefab = cached->second;
    Adopt(CreatePanel(*prefab, asset), asset, func);
    return;
  }
  if (Loading(asset)) return;
  ResourceManager* resources = assets::ResManager(*this);
  if (!resources) {
    engine::Log::Error("PanelManager: no ResourceManager to load the panel " + asset);
    return;
  }
  loadings.push_back(asset);
  resources->LoadAsset(
      engine::AssetKind::Template, manifest, assetbundle, {asset},
      [self = engine::Ref<PanelManager>(this), asset, func](const ResourceManager::Result& result) {
        if (PanelManager* alive = self.get()) alive->OnTemplateLoaded(result, asset, func);
      },
      nullptr);
}

void PanelManager::OnTemplateLoaded(const std::vector<std::shared_ptr<engine::Asset>>& result,
                                    const std::string& asset, const LuaFunc& func) {
  std::erase(loadings, asset);
  auto prefab =
      result.empty() ? nullptr : std::dynamic_pointer_cast<engine::TemplateAsset>(result.front());
  if (!prefab) {
    if (func) func->Call({});
    return;
  }
  m_dALLGo[asset] = prefab;
  Adopt(CreatePanel(*prefab, asset), asset, func);
}

scripting::LuaPanelBehaviour* PanelManager::CreatePanel(const engine::TemplateAsset& prefab,
                                                        const std::string& asset) {
  engine::SceneObject* object = engine::InstantiateTemplate(prefab, nullptr, false);
  object->set_name(asset);
  object->layer = kUiRenderLayer;
  object->transform().SetParent(m_Parent[Hierarchy(asset)].get(), false);
  object->transform().set_local_scale({1, 1, 1});
  object->transform().set_local_position({0, 0, 0});
  object->SetActive(true);
  scripting::LuaPanelBehaviour* panel = object->GetComponent<scripting::LuaPanelBehaviour>();
  if (!panel) panel = object->AddComponent<scripting::LuaPanelBehaviour>();
  if (auto* layout = object->GetComponent<engine::RectLayout>()) layout->size_offset = {0, 0};
  return panel;
}

void PanelManager::Adopt(scripting::LuaPanelBehaviour* panel, const std::string& asset,
                         const LuaFunc& func) {
  if (!panel) {
    engine::Log::Error("PanelManager: the panel " + asset + " has no panel component");
    return;
  }
  const PanelRef ref(panel);
  const int layer = Hierarchy(asset);
  CoverStep(layer);
  if (!View(ref)) return;
  m_dALLUIPanel.Add(asset, ref);
  m_dShowUIPanel.Add(asset, ref);
  if (layer == kPopUp) m_sUIPanel.push_back({asset, ref});
  CallWith(func, panel);
}

void PanelManager::CallWith(const LuaFunc& func, scripting::LuaPanelBehaviour* panel) {
  if (func) func->Call({std::any(panel)});
}

void PanelManager::HidePanel(const std::string& asset) {
  PanelRef* shown = m_dShowUIPanel.Find(asset);
  if (!m_dALLUIPanel.Has(asset) || !shown) return;
  if (scripting::LuaPanelBehaviour* view = View(*shown)) view->Hiding();
  m_dShowUIPanel.Remove(asset);
  const int layer = Hierarchy(asset);
  if (layer == kNormal) return;
  CoverNormalPanel(false);
  if (m_sUIPanel.empty()) return;
  if (layer == kTop) {
    if (scripting::LuaPanelBehaviour* top = View(m_sUIPanel.back().panel)) top->TopPop();
  } else if (m_sUIPanel.back().name == asset) {
    m_sUIPanel.pop_back();
  }
}

void PanelManager::GoBack() {
  if (!m_sUIPanel.empty()) {
    const Stacked top = m_sUIPanel.back();
    m_sUIPanel.pop_back();
    if (scripting::LuaPanelBehaviour* view = View(top.panel)) view->Hiding();
    m_dShowUIPanel.Remove(top.name);
  }
  if (!m_sUIPanel.empty()) {
    if (scripting::LuaPanelBehaviour* view = View(m_sUIPanel.back().panel)) view->Display();
  } else {
    CoverNormalPanel(false);
  }
}

void PanelManager::HidePanels() {
  m_sUIPanel.clear();
  const auto shown = m_dShowUIPanel.entries();
  for (const auto& [name, panel] : shown)
    if (scripting::LuaPanelBehaviour* view = View(panel)) view->Hiding();
  m_dShowUIPanel.Clear();
}

void PanelManager::HideBeyondPanels(const Names& obj, LuaFunc fun) {
  CloseBeyond(obj);
  PanelTable kept;
  for (const std::string& name : obj)
    if (PanelRef* shown = m_dShowUIPanel.Find(name)) {
      kept.Add(name, *shown);
      m_dShowUIPanel.Remove(name);
    }
  const auto hidden = m_dShowUIPanel.entries();
  for (const auto& [name, panel] : hidden)
    if (scripting::LuaPanelBehaviour* view = View(panel)) view->Hiding();
  m_dShowUIPanel = std::move(kept);
  if (fun) fun->Call({});
}

void PanelManager::CloseBeyond(const Names& obj) {
  if (obj.empty()) {
    m_sUIPanel.clear();
    return;
  }
  std::vector<Stacked> taken;
  for (const std::string& name : obj) {
    auto topmost = std::find_if(m_sUIPanel.rbegin(), m_sUIPanel.rend(),
                                [&](const Stacked& entry) { return entry.name == name; });
    if (topmost != m_sUIPanel.rend()) taken.push_back(*topmost);
  }
  m_sUIPanel = std::move(taken);
}

void PanelManager::Close(const Names& obj) {
  if (obj.empty()) return;
  std::erase_if(m_sUIPanel, [&](const Stacked& entry) { return Listed(obj, entry.name); });
}

void PanelManager::DestroyObjectOf(const PanelRef& panel) {
  if (engine::Component* component = panel.get())
    engine::World::Get().Destroy(component->scene_object());
}

void PanelManager::DestroyPanel(const Names& obj) {
  Close(obj);
  for (const std::string& name : obj) {
    PanelRef* held = m_dALLUIPanel.Find(name);
    if (!held) held = m_dShowUIPanel.Find(name);
    if (held) {
      DestroyObjectOf(*held);
      m_dALLUIPanel.Remove(name);
      m_dShowUIPanel.Remove(name);
    }
    m_dALLGo.erase(name);
  }
}

void PanelManager::DestroyPanels() {
  m_sUIPanel.clear();
  m_dShowUIPanel.Clear();
  const auto all = m_dALLUIPanel.entries();
  for (const auto& [name, panel] : all) DestroyObjectOf(panel);
  m_dALLUIPanel.Clear();
  m_dALLGo.clear();
}

void PanelManager::DestroyBeyondPanels(const Names& obj, LuaFunc fun) {
  CloseBeyond(obj);
  PanelTable all, shown;
  std::map<std::string, std::shared_ptr<engine::TemplateAsset>> templates;
  for (const std::string& name : obj) {
    if (PanelRef* panel = m_dALLUIPanel.Find(name)) {
      all.Add(name, *panel);
      m_dALLUIPanel.Remove(name);
    }
    if (PanelRef* panel = m_dShowUIPanel.Find(name)) {
      shown.Add(name, *panel);
      m_dShowUIPanel.Remove(name);
    }
    if (auto prefab = m_dALLGo.find(name); prefab != m_dALLGo.end()) {
      templates.insert(*prefab);
      m_dALLGo.erase(prefab);
    }
  }
  const auto doomed = m_dALLUIPanel.entries();
  for (const auto& [name, panel] : doomed) DestroyObjectOf(panel);
  m_dALLUIPanel = std::move(all);
  m_dShowUIPanel = std::move(shown);
  m_dALLGo = std::move(templates);
  if (fun) fun->Call({});
}

bool PanelManager::Loading(const std::string& asset) const {
  return Listed(loadings, asset);
}

PanelManager::Names PanelManager::StackedNames() const {
  Names names;
  for (const Stacked& entry : m_sUIPanel) names.push_back(entry.name);
  return names;
}

PanelManager::Names PanelManager::ShownNames() const {
  Names names;
  for (const auto& [name, panel] : m_dShowUIPanel.entries()) names.push_back(name);
  return names;
}

}  // namespace assets

#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base.h"
#include "core/script_host.h"
#include "engine/bundle/asset.h"
#include "engine/object.h"

namespace engine {
class Camera;
class CanvasScaler;
class TemplateAsset;
class Transform;
}  // namespace engine

namespace scripting {
class LuaPanelBehaviour;
}

namespace assets {

// Creates the UI panels on demand from templates in bundles, keeps every created panel for
// reuse, places each on one of three layers by its name ("Normal", "PopUp", "Top" under the UI
// camera's "Canvas"), keeps a stack of pop-ups for going back, and tells the panels when they
// are displayed, covered, uncovered or hidden.
class PanelManager : public core::Manager {
 public:
  using LuaFunc = std::shared_ptr<core::ScriptFunction>;
  using Names = std::vector<std::string>;

  enum Layer { kNormal = 0, kPopUp = 1, kTop = 2 };

  // The layer a panel's name puts it on: "top" in any letter case, then "popup", else normal.
  static int Hierarchy(const std::string& asset);

  // Adopts every active panel component below `parent`: each counts as shown, and one whose
  // name contains "PopUp" is stacked.
  void Register(engine::Transform* parent);
  // Shows panel `asset`, creating it from the template `asset` of bundle `assetbundle` of space
  // `manifest` when needed; `func` gets the panel component once it is shown, or nothing when
  // the template did not load.
  void ShowPanel(const std::string& manifest, const std::string& assetbundle,
                 const std::string& asset, LuaFunc func);
  void HidePanel(const std::string& asset);
  void HideBeyondPanels(const Names& obj, LuaFunc fun);
  void HidePanels();
  void GoBack();
  void DestroyPanel(const Names& obj);
  void DestroyPanels();
  void DestroyBeyondPanels(const Names& obj, LuaFunc fun);

  engine::Ref<engine::Camera> m_UICamera;
  engine::Ref<engine::Transform> m_Canvas;
  engine::Ref<engine::CanvasScaler> m_cScaler;

  // For tests and tools: the names on the pop-up stack from the bottom, and those shown.
  Names StackedNames() const;
  Names ShownNames() const;
  bool Exists(const std::string& asset) const { return m_dALLUIPanel.Has(asset); }
  bool Loading(const std::string& asset) const;

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  // A panel as held by the tables: its component, empty once destroyed.
  using PanelRef = engine::Ref<scripting::LuaPanelBehaviour>;
  // Name -> panel in insertion order, the order the panels are told in.
  class PanelTable {
   public:
    bool Has(const std::string& name) const;
    PanelRef* Find(const std::string& name);
    void Add(const std::string& name, PanelRef panel);  // keeps an existing entry
    void Remove(const std::string& name);
    void Clear() { entries_.clear(); }
    const std::vector<std::pair<std::string, PanelRef>>& entries() const { return entries_; }

   private:
    std::vector<std::pair<std::string, PanelRef>> entries_;
  };
  struct Stacked {
    std::string name;
    PanelRef panel;
  };

  // The panel component of a held panel, or nullptr once its object is gone.
  static scripting::LuaPanelBehaviour* View(const PanelRef& panel);
  void CoverStep(int layer);
  void CoverNormalPanel(bool push);
  void Close(const Names& obj);
  void CloseBeyond(const Names& obj);
  // Creates the panel from its template on its layer node; the panel component's creation hook
  // binds its table.
  scripting::LuaPanelBehaviour* CreatePanel(const engine::TemplateAsset& prefab,
                                            const std::string& asset);
  // After creation: the cover step, the tables, the stack, and the caller's function.
  void Adopt(scripting::LuaPanelBehaviour* panel, const std::string& asset, const LuaFunc& func);
  void OnTemplateLoaded(const std::vector<std::shared_ptr<engine::Asset>>& result,
                        const std::string& asset, const LuaFunc& func);
  static void CallWith(const LuaFunc& func, scripting::LuaPanelBehaviour* panel);
  static void DestroyObjectOf(const PanelRef& panel);

  std::array<engine::Ref<engine::Transform>, 3> m_Parent;
  engine::Ref<engine::Transform> m_Normal, m_PopUp, m_Top;
  std::map<std::string, std::shared_ptr<engine::TemplateAsset>> m_dALLGo;
  PanelTable m_dALLUIPanel;
  PanelTable m_dShowUIPanel;
  std::vector<Stacked> m_sUIPanel;  // the top is the back
  Names loadings;
};

// Base's accessor of "PanelManager", cached per component.
inline PanelManager* PanelMgr(core::Base& base) {
  return base.Cached<PanelManager>("PanelManager");
}

}  // namespace assets

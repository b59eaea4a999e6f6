#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"

namespace engine {
class SceneObject;
}

namespace assets {

// Named access to a designer-chosen list of a panel's widgets and their components. The maps are
// built once, when the component first runs (or at the first lookup, if that comes earlier);
// later changes to the list are not seen.
class WidgetReference : public engine::Copyable<WidgetReference, engine::Behaviour> {
 public:
  WidgetReference() = default;
  // A copy of a cloned panel points at the copies of the widgets inside it.
  WidgetReference(const WidgetReference& other);

  std::vector<engine::Ref<engine::SceneObject>> widgetComponent;

  // The widget of that name, or nullptr with the error "Object Name Cant find! ERROR!!!".
  engine::SceneObject* GetGameObjectByName(const std::string& objName);
  // The component of short type name `compName` ("Button") on the widget `objName`, or nullptr
  // with an error naming both.
  engine::Component* GetComponentByName(const std::string& objName, const std::string& compName);

  // The full type name of a component as the scripts know it ("Engine.Button"); its short name
  // is the part after the last dot.
  static std::string TypeName(const engine::Component& component);

 protected:
  void OnFirstFrame() override;
  void OnCloned() override;

 private:
  void Build();

  bool built_ = false;
  std::map<std::string, size_t> gameobjectDic;
  std::map<std::string, engine::Ref<engine::Component>> compDic;
  // While a copy is made: where the original's widgets sit below it ("" when outside).
  std::vector<std::string> cloned_paths_;
};

}  // namespace assets

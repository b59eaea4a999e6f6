#include "assets/widget_reference.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "scripting/bind/registry.h"

namespace assets {
namespace {

std::string ShortName(const std::string& type_name) {
  const auto dot = type_name.rfind('.');
  return dot == std::string::npos ? type_name : type_name.substr(dot + 1);
}

// The path of `target` below `root` ("" for the root itself), or nothing when it is outside.
std::optional<std::string> PathBelow(const engine::Transform& root,
                                     const engine::Transform& target) {
  std::string path;
  for (const engine::Transform* at = &target; at; at = at->parent()) {
    if (at == &root) return path;
    path = path.empty() ? at->scene_object()->name() : at->scene_object()->name() + "/" + path;
  }
  return std::nullopt;
}

}  // namespace

WidgetReference::WidgetReference(const WidgetReference& other)
    : engine::Copyable<WidgetReference, engine::Behaviour>(other),
      widgetComponent(other.widgetComponent) {
  for (const auto& widget : other.widgetComponent) {
    const engine::SceneObject* object = widget.get();
    const auto path = object ? PathBelow(other.transform(), object->transform()) : std::nullopt;
    cloned_paths_.push_back(path ? "/" + *path : "");
  }
}

void WidgetReference::OnCloned() {
  for (size_t i = 0; i < cloned_paths_.size() && i < widgetComponent.size(); ++i) {
    if (cloned_paths_[i].empty()) continue;  // outside the copied tree: shared
    const std::string path = cloned_paths_[i].substr(1);
    engine::Transform* at = path.empty() ? &transform() : transform().Find(path);
    widgetComponent[i] = at ? at->scene_object() : nullptr;
  }
  cloned_paths_.clear();
}

std::string WidgetReference::TypeName(const engine::Component& component) {
  const std::type_info& type = typeid(component);
  if (const auto* bound = scripting::bind::Registry::Global().Find(type)) return bound->lua_name();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  std::string name = status == 0 ? demangled.get() : type.name();
  for (auto at = name.find("::"); at != std::string::npos; at = name.find("::"))
    name.replace(at, 2, ".");
  return name;
}

void WidgetReference::OnFirstFrame() {
  Build();
}

void WidgetReference::Build() {
  if (built_) return;
  built_ = true;
  gameobjectDic.clear();
  compDic.clear();
  for (size_t position = 0; position < widgetComponent.size(); ++position) {
    engine::SceneObject* widget = widgetComponent[position].get();
    if (!widget) continue;
    const std::string& name = widget->name();
    if (gameobjectDic.count(name)) {
      engine::Log::Error("ERROR! Already contains gameObject: " + name);
      return;
    }
    gameobjectDic[name] = position;
    for (const auto& component : widget->components()) {
      if (!component || component->destroyed()) continue;
      const std::string type = TypeName(*component);
      const std::string key = "_" + name + "_" + ShortName(type);
      if (compDic.count(key)) {
        engine::Log::Error("ERROR! GameObject can not have two same Components! " + name +
                           " Already contains Component: " + type);
        return;
      }
      compDic[key] = component.get();
    }
  }
}

engine::SceneObject* WidgetReference::GetGameObjectByName(const std::string& objName) {
  Build();
  auto found = gameobjectDic.find(objName);
  engine::SceneObject* widget =
      found == gameobjectDic.end() ? nullptr : widgetComponent[found->second].get();
  if (!widget) engine::Log::Error("Object Name Cant find! ERROR!!!");
  return widget;
}

engine::Component* WidgetReference::GetComponentByName(const std::string& objName,
                                                       const std::string& compName) {
  Build();
  auto found = compDic.find("_" + objName + "_" + compName);
  engine::Component* component = found == compDic.end() ? nullptr : found->second.get();
  if (!component)
    engine::Log::Error("ERROR! Component cant find! Please Cheak GameObject Name: " + objName +
                       " or Component Name: " + compName + " is Correct!");
  return component;
}

}  // namespace assets

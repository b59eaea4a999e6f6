#include <gtest/gtest.h>

#include "engine/bundle/template_asset.h"
#include "engine/log.h"
#include "engine/template_instantiation.h"
#include "engine/world.h"

namespace {

class Label : public engine::Behaviour {
 public:
  std::string text;
  // Becomes true only if the parent already has both template children, Title and Hidden, when
  // this object's create hook runs.
  bool created_with_siblings = false;

 protected:
  void OnCreate() override {
    // Every object of the copy exists before the first creation hook runs.
    created_with_siblings = transform().parent() && transform().parent()->child_count() == 2;
  }
};

std::shared_ptr<engine::TemplateAsset> Decode(const std::string& json) {
  return engine::TemplateAsset::Decode(
      "panel", {reinterpret_cast<const std::uint8_t*>(json.data()), json.size()});
}

TEST(TemplateInstantiationTest, BuildsTheTreeWithComponentsAndTheCloneSuffix) {
  engine::ComponentFactory::Get().Register(
      "Label", [](engine::SceneObject& object, const engine::PropertyValue::Object& properties) {
        auto* label = object.AddComponent<Label>();
        // A missing property, or one that is not a string, leaves the label's text empty.
        if (auto it = properties.find("text"); it != properties.end())
          if (auto* text = it->second.Get<std::string>()) label->text = *text;
        return label;
      });
  auto asset = Decode(R"({"name": "Panel", "layer": 5, "transform": {"position": [1, 2, 3]},
      "children": [
        {"name": "Title", "components": [{"type": "Label", "properties": {"text": "大厅"}}]},
        {"name": "Hidden", "active": false, "components": [{"type": "Nobody"}]}]})");
  engine::ScopedLogCapture log;
  engine::SceneObject* root = engine::InstantiateTemplate(*asset);
  EXPECT_EQ(root->name(), "Panel(Clone)");
  EXPECT_EQ(root->layer, 5);
  EXPECT_EQ(root->transform().local_position(), glm::vec3(1, 2, 3));
  auto* title = root->transform().Find("Title");
  ASSERT_NE(title, nullptr);
  auto* label = title->scene_object()->GetComponent<Label>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, "大厅");
  EXPECT_TRUE(label->created_with_siblings);
  EXPECT_FALSE(root->transform().Find("Hidden")->scene_object()->active_self());
  // An unregistered type costs only a warning: its object, Hidden, is still built, as the check
  // above shows.
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "\"Nobody\" is unknown"));
}

}  // namespace

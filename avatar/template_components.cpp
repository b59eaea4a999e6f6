#include "avatar/template_components.h"

#include "avatar/character.h"
#include "avatar/combine_renderers.h"
#include "avatar/gaussian_blur.h"
#include "avatar/screen_effects.h"
#include "engine/scene_object.h"
#include "engine/template_instantiation.h"

namespace avatar {
namespace {

using engine::PropertyValue;
using engine::ReadProperty;
using engine::SceneObject;

// A component type whose properties are read by `read`.
template <class T, class Read>
void Add(const char* type, Read read) {
  engine::ComponentFactory::Get().Register(
      type, [read](SceneObject& object, const PropertyValue::Object& p) {
        T* component = object.AddComponent<T>();
        read(p, *component);
        return component;
      });
}

}  // namespace

void RegisterTemplateComponents() {
  using Properties = PropertyValue::Object;
  Add<CharacterCtrl>("CharacterCtrl", [](const Properties& p, CharacterCtrl& c) {
    ReadProperty(p, "luafile", c.luafile);
    ReadProperty(p, "Gender", c.gender);
    ReadProperty(p, "ViewId", c.m_ViewId);
    ReadProperty(p, "Combine", c.m_Combine);
  });
  Add<Character>("Character", [](const Properties&, Character&) {});
  Add<CombineSkinnedMeshRenderer>("CombineSkinnedMeshRenderer",
                                  [](const Properties& p, CombineSkinnedMeshRenderer& c) {
                                    ReadProperty(p, "isAwake", c.isAwake);
                                  });
  Add<CombineMeshRenderer>("CombineMeshRenderer", [](const Properties& p, CombineMeshRenderer& c) {
    ReadProperty(p, "isAwake", c.isAwake);
  });
  Add<GaussianBlur>("GaussianBlur", [](const Properties& p, GaussianBlur& b) {
    ReadProperty(p, "ShaderName", b.ShaderName);
    ReadProperty(p, "DownSampleNum", b.DownSampleNum);
    ReadProperty(p, "BlurSpreadSize", b.BlurSpreadSize);
    ReadProperty(p, "BlurIterations", b.BlurIterations);
  });
  Add<ShakeCamera>("ShakeCamera", [](const Properties&, ShakeCamera&) {});
  Add<ShakeCameraControl>("ShakeCameraControl", [](const Properties& p, ShakeCameraControl& c) {
    ReadProperty(p, "StartTime", c.StartTime);
    ReadProperty(p, "shaketime", c.shaketime);
    ReadProperty(p, "IsShake", c.isShake);
  });
  Add<RendererQueueEdit>("RendererQueueEdit", [](const Properties& p, RendererQueueEdit& e) {
    ReadProperty(p, "RenderQueue", e.RenderQueue);
  });
  Add<BulletMoveController>("BulletMoveController",
                            [](const Properties& p, BulletMoveController& b) {
                              ReadProperty(p, "xSpeed", b.xSpeed);
                              ReadProperty(p, "ySpeed", b.ySpeed);
                              ReadProperty(p, "zSpeed", b.zSpeed);
                            });
}

}  // namespace avatar

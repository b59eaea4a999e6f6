// The assets area's script-visible classes: the bundle manager with its loaders, the loaded
// asset kinds (under "Engine"), the bundle a synchronous load returns, and the sound manager.
#include <any>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/object_pool_manager.h"
#include "assets/panel_manager.h"
#include "assets/resource_manager.h"
#include "assets/sound_manager.h"
#include "assets/switch_button.h"
#include "assets/widget_reference.h"
#include "engine/bundle/animator_controller_asset.h"
#include "engine/bundle/audio_clip_asset.h"
#include "engine/bundle/bundle.h"
#include "engine/bundle/font_asset.h"
#include "engine/bundle/material_asset.h"
#include "engine/bundle/model_asset.h"
#include "engine/bundle/sprite_asset.h"
#include "engine/bundle/template_asset.h"
#include "engine/bundle/text_asset.h"
#include "engine/bundle/texture_asset.h"
#include "engine/physics/camera.h"
#include "engine/render/mesh/model_instance.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas_scaler.h"
#include "scripting/bind/area.h"

namespace {

using assets::ResourceManager;
using engine::AssetKind;
using LuaCallback = std::shared_ptr<core::ScriptFunction>;
using Names = std::vector<std::string>;

// The asset kinds are registered under this name, while ResourceManager is registered without it.
constexpr const char* kEngine = "Engine";

// Besides the type names of LoadResource, an open bundle gives its models and shaders.
std::optional<AssetKind> BundleKind(const std::string& type) {
  if (type == "Model") return AssetKind::Model;
  if (type == "Shader") return AssetKind::Shader;
  return ResourceManager::KindFromTypeName(type);
}

void BindAssetKinds(scripting::bind::Registry& registry) {
  using namespace engine;
  using scripting::bind::ByteArray;

  registry.Class<Asset, Object>("Asset", kEngine)
      .Doc(
          "Something loaded from a bundle or the built-in resources. It stays usable while a "
          "script holds it and reads as null once its bundle is unloaded with its objects.");
  registry.Class<TemplateAsset, Asset>("Template", kEngine)
      .Doc("A scene-object template; Engine.SceneObject.Instantiate(template) builds a copy.");
  registry.Class<TextureAsset, Asset>("Texture", kEngine)
      .Property("width", &TextureAsset::width)
      .Property("height", &TextureAsset::height)
      .Doc("An image; width and height in pixels.");

  registry.Value<PixelRect>("Rect", kEngine)
      .Field("x", &PixelRect::x)
      .Field("y", &PixelRect::y)
      .Field("width", &PixelRect::width)
      .Field("height", &PixelRect::height)
      .ToString([](const PixelRect& r) {
        char text[128];
        std::snprintf(text, sizeof(text), "(x:%.2f, y:%.2f, width:%.2f, height:%.2f)", r.x, r.y,
                      r.width, r.height);
        return std::string(text);
      })
      .Doc("A rectangle in pixels, measured from the top-left corner of its texture.");
  registry.Class<SpriteAsset, Asset>("Sprite", kEngine)
      .Property("texture", &SpriteAsset::texture)
      .Property("rect", &SpriteAsset::rect)
      .Property("pivot", &SpriteAsset::pivot)
      .Property("pixelsPerUnit", &SpriteAsset::pixels_per_unit)
      .Doc(
          "A rectangle of a texture shown as one picture; the pivot is a fraction of the "
          "rectangle (0.5, 0.5 is its centre).");
  registry.Class<SpriteAtlasAsset, Asset>("SpriteAtlas", kEngine)
      .Property("texture", &SpriteAtlasAsset::texture)
      .Property("spriteCount",
                [](const SpriteAtlasAsset& atlas) {
                  return static_cast<int32_t>(atlas.sprites().size());
                })
      .Method("GetSprite",
              [](const SpriteAtlasAsset& atlas, const std::string& name) {
                return atlas.GetSprite(name);
              },
              {"name"})
      .Method("GetSprites", &SpriteAtlasAsset::sprites)
      .Doc("Named sprites of one texture: GetSprite(name) (nil when absent), GetSprites().");

  registry.Class<AudioClipAsset, Asset>("AudioClip", kEngine)
      .Property("length", &AudioClipAsset::length_seconds)
      .Property("channels", &AudioClipAsset::channels)
      .Property("frequency", &AudioClipAsset::frequency)
      .Property("samples", &AudioClipAsset::samples)
      .Doc(
          "A sound: length in seconds, channels, frequency in samples per second, samples per "
          "channel.");
  registry.Class<TextAsset, Asset>("TextAsset", kEngine)
      .Property("text", [](const TextAsset& asset) { return std::string(asset.text()); })
      .Property("bytes", [](const TextAsset& asset) { return ByteArray(asset.bytes()); })
      .Doc("Bytes shipped as they are: text (a Lua string) or bytes (a copy, Engine.ByteArray).");
  registry.Class<MaterialAsset, Asset>("Material", kEngine)
      .Property("shaderName", &MaterialAsset::shader)
      .Doc("A material: the name of its shader.");
  registry.Class<AnimatorControllerAsset, Asset>("AnimatorController", kEngine)
      .Property("parameterNames",
                [](const AnimatorControllerAsset& controller) {
                  Names names;
                  for (const auto& parameter : controller.parameters())
                    names.push_back(parameter.name);
                  return names;
                })
      .Doc("An animation state machine: the names of its parameters, in their order.");
  registry.Class<FontAsset, Asset>("Font", kEngine).Doc("A font file for text.");
  registry.Class<ModelAsset, Asset>("Model", kEngine)
      .Method("Instantiate",
              [](ModelAsset& model, Transform* parent) {
                return InstantiateModel(
                    std::static_pointer_cast<ModelAsset>(model.shared_from_this()), parent);
              },
              {"parent"})
      .Doc(
          "A glTF model; Instantiate(parent) builds its node hierarchy as scene objects under "
          "parent (a root when nil), one object named after the model on top.");

  registry.Class<Bundle>("AssetBundle", kEngine)
      .Method("LoadAsset",
              [](Bundle& bundle, const std::string& name,
                 const std::string& assetType) -> std::shared_ptr<Asset> {
                auto kind = BundleKind(assetType);
                return kind ? bundle.Load(*kind, name) : nullptr;
              },
              {"name", "assetType"})
      .Method("Unload", &Bundle::Unload, {"unloadAllLoadedObjects"})
      .Doc(
          "An open bundle: LoadAsset(name, typeName) with the type names of "
          "ResourceManager.LoadResource, \"Model\" or \"Shader\" (nil when absent; a loaded "
          "shader is found by name while a script holds it); Unload(true) also destroys what "
          "was loaded from it.");
}

// The name and list forms of one typed loader family; the audio family has the list form only.
void BindTypedFamily(scripting::bind::ClassBuilder<ResourceManager>& manager, const char* name,
                     AssetKind kind) {
  // Both forms are registered under one name and differ in their third argument, a list here and a
  // single string below. The kind is captured by value because the binding is called long after
  // this function has returned.
  manager.Method(name,
                 [kind](ResourceManager& m, const std::string& pathName, const std::string& abName,
                        Names assetNames, LuaCallback func) {
                   m.LoadAsset(kind, pathName, abName, std::move(assetNames), nullptr,
                               std::move(func));
                 },
                 {"pathName", "abName", "assetNames", "func"});
  // Leaving here means audio gets no single-name form: a script that wants one clip must still
  // pass a list holding one name.
  if (kind == AssetKind::AudioClip) return;
  manager.Method(name,
                 [kind](ResourceManager& m, const std::string& pathName, const std::string& abName,
                        const std::string& assetName, LuaCallback func) {
                   // The single name becomes a list of one, so the callback still receives an
                   // array and finds its asset at index 1.
                   m.LoadAsset(kind, pathName, abName, {assetName}, nullptr, std::move(func));
                 },
                 {"pathName", "abName", "assetName", "func"});
}

void BindSoundManager(scripting::bind::Registry& registry) {
  using assets::SoundManager;
  registry.Class<SoundManager, core::Manager>("SoundManager")
      .Doc(
          "Music and effects: clips are cached under space .. name and requested by that key; "
          "the volumes \"BackSound\" (music) and \"SoundEffect\" (effects) are kept across "
          "launches and read as 1.0 until set. PlayEffect waits for a free effect player when "
          "all are busy (at most 32 effects wait; beyond that the oldest waiting one is "
          "dropped).")
      .Method("LoadAudioClip",
              [](SoundManager& m, const std::string& path, const std::string& abname, Names key,
                 LuaCallback fun) { m.LoadAudioClip(path, abname, key, std::move(fun)); },
              {"path", "abname", "key", "fun"})
      .Method("LoadAudioClip",
              [](SoundManager& m, const std::string& path, const std::string& abname, Names key) {
                m.LoadAudioClip(path, abname, key, nullptr);
              },
              {"path", "abname", "key"})
      .Method("LoadAudioClips", &SoundManager::LoadAudioClips, {"path", "abname", "fun"})
      .Method("RemoveAudioClips", &SoundManager::RemoveAudioClips, {"holdGameSpace"})
      .Method("GetClip", &SoundManager::GetClip, {"key"})
      .Method("GetVolume", &SoundManager::GetVolume, {"str"})
      .Method("SetVolume", &SoundManager::SetVolume, {"str", "value", "clipname"})
      .Method("SetVolume",
              [](SoundManager& m, const std::string& str, float value) { m.SetVolume(str, value); },
              {"str", "value"})
      .Method("PlayBacksound", &SoundManager::PlayBacksound, {"name"})
      .Method("PlayEffect", &SoundManager::PlayEffect, {"name"});
}

void BindPanelManager(scripting::bind::Registry& registry) {
  using assets::PanelManager;
  using OptionalNames = std::optional<Names>;
  registry.Class<engine::CanvasScaler, engine::Component>("CanvasScaler", "Engine")
      .Field("referenceResolution", &engine::CanvasScaler::reference_resolution)
      .Field("match", &engine::CanvasScaler::match)
      .Doc(
          "Scales a canvas to the screen from a reference resolution, keeping its width (match "
          "0), its height (match 1) or a blend.");
  registry.Class<PanelManager, core::Manager>("PanelManager")
      .Method("Register",
              [](PanelManager& m, engine::SceneObject* parent) {
                m.Register(parent ? &parent->transform() : nullptr);
              },
              {"parent"})
      .Method("ShowPanel",
              [](PanelManager& m, const std::string& manifest, const std::string& assetbundle,
                 const std::string& asset, std::optional<LuaCallback> func) {
                m.ShowPanel(manifest, assetbundle, asset, func.value_or(nullptr));
              },
              {"manifest", "assetbundle", "asset", "func"})
      .Method("HidePanel", &PanelManager::HidePanel, {"asset"})
      .Method("HideBeyondPanels",
              [](PanelManager& m, OptionalNames obj, std::optional<LuaCallback> fun) {
                m.HideBeyondPanels(obj.value_or(Names{}), fun.value_or(nullptr));
              },
              {"obj", "fun"})
      .Method("HidePanels", &PanelManager::HidePanels)
      .Method("GoBack", &PanelManager::GoBack)
      .Method("DestroyPanel",
              [](PanelManager& m, OptionalNames obj) { m.DestroyPanel(obj.value_or(Names{})); },
              {"obj"})
      .Method("DestroyPanels", &PanelManager::DestroyPanels)
      .Method("DestroyBeyondPanels",
              [](PanelManager& m, OptionalNames obj, std::optional<LuaCallback> fun) {
                m.DestroyBeyondPanels(obj.value_or(Names{}), fun.value_or(nullptr));
              },
              {"obj", "fun"})
      .Field("UICamera", &PanelManager::m_UICamera)
      .Field("Canvas", &PanelManager::m_Canvas)
      .Field("CScaler", &PanelManager::m_cScaler)
      .Doc(
          "Shows UI panels from templates in bundles on three layers of the Canvas by name "
          "(\"top\" in the name: Top; \"popup\": PopUp; else Normal), keeps them for reuse and a "
          "stack of pop-ups for GoBack, and tells their tables Display, TopPush, TopPop and "
          "Hiding. ShowPanel calls func with the panel's LuaPanelBehaviour once it is shown, or "
          "with nothing when its template did not load.");
}

void BindWidgetsAndPools(scripting::bind::Registry& registry) {
  using namespace assets;
  registry.Class<WidgetReference, engine::Behaviour>("WidgetReference")
      .Addable()
      .Field("widgetComponent", &WidgetReference::widgetComponent)
      .Method("GetGameObjectByName", &WidgetReference::GetGameObjectByName, {"objName"})
      .Method("GetComponentByName", &WidgetReference::GetComponentByName, {"objName", "compName"})
      .Doc(
          "Named access to the widgets in widgetComponent and their components, indexed once "
          "when the component first runs: GetGameObjectByName(name), and "
          "GetComponentByName(name, shortTypeName) with the part of the component's type name "
          "after its last dot (\"Image\", \"LuaPanelBehaviour\").");
  auto button = [](engine::SubtreeRef<engine::Button> SwitchButton::*member) {
    return [member](const SwitchButton& s) -> engine::Component* { return (s.*member).get(); };
  };
  auto set_button = [](engine::SubtreeRef<engine::Button> SwitchButton::*member) {
    return [member](SwitchButton& s, engine::SceneObject* object) {
      s.*member = object ? object->GetComponent<engine::Button>() : nullptr;
    };
  };
  registry.Class<SwitchButton, engine::Behaviour>("SwitchButton")
      .Addable()
      .Method("setClickListener", &SwitchButton::setClickListener, {"onclick"})
      .Method("setSwitchOn", &SwitchButton::setSwitchOn, {"isOn"})
      .Property("buttonOn", button(&SwitchButton::buttonOn), set_button(&SwitchButton::buttonOn))
      .Property("buttonOff", button(&SwitchButton::buttonOff), set_button(&SwitchButton::buttonOff))
      .Doc(
          "An on/off switch of two buttons: buttonOn shows while it is on, buttonOff while it is "
          "off (set them to the buttons' objects). A click on the shown one flips it; "
          "setClickListener(f) makes f(isOn) hear of every change; setSwitchOn(isOn) sets it.");

  registry.Class<GameObjectPool>("GameObjectPool")
      .Factory(
          [](const std::string& poolName, std::shared_ptr<engine::TemplateAsset> poolObjectPrefab,
             int32_t initCount, engine::Transform* rootPoolObj) {
            return std::make_shared<GameObjectPool>(poolName, std::move(poolObjectPrefab),
                                                    initCount, rootPoolObj);
          },
          {"poolName", "poolObjectPrefab", "initCount", "rootPoolObj"})
      .Factory(
          [](const std::string& poolName, engine::SceneObject* poolObjectPrefab, int32_t initCount,
             engine::Transform* rootPoolObj) {
            return std::make_shared<GameObjectPool>(
                poolName, engine::Ref<engine::SceneObject>(poolObjectPrefab), initCount,
                rootPoolObj);
          },
          {"poolName", "poolObjectPrefab", "initCount", "rootPoolObj"})
      .Method("NextAvailableObject", &GameObjectPool::NextAvailableObject)
      .Method("ReturnObjectToPool", &GameObjectPool::ReturnObjectToPool, {"pool", "po"})
      .Doc(
          "Deactivated copies of a template (or of a scene object) waiting under a root node: "
          "NextAvailableObject() hands out the most recently returned one, active, and makes a "
          "new copy when none waits; ReturnObjectToPool(poolName, copy) takes one back.");
  registry.Class<ObjectPoolManager, core::Manager>("ObjectPoolManager")
      .Method("CreatePool",
              [](ObjectPoolManager& m, const std::string& poolName, int32_t initSize,
                 std::shared_ptr<engine::TemplateAsset> prefab) {
                return m.CreatePool(poolName, initSize, std::move(prefab));
              },
              {"poolName", "initSize", "template"})
      .Method("CreatePool",
              [](ObjectPoolManager& m, const std::string& poolName, int32_t initSize,
                 engine::SceneObject* prefab) {
                return m.CreatePool(poolName, initSize, engine::Ref<engine::SceneObject>(prefab));
              },
              {"poolName", "initSize", "template"})
      .Method("GetPool", &ObjectPoolManager::GetPool, {"poolName"})
      .Method("Get", &ObjectPoolManager::Get, {"poolName"})
      .Method("Release", &ObjectPoolManager::Release, {"poolName", "go"})
      .Doc(
          "Named pools of reusable copies: CreatePool(name, initSize, template) (a template "
          "from LoadPrefab or a scene object; it replaces a pool of that name), GetPool(name), "
          "Get(name) for a copy and Release(name, copy) to give it back.");
}

}  // namespace

HALLSHELL_BINDINGS(assets) {
  using namespace scripting::bind;

  BindAssetKinds(registry);
  BindPanelManager(registry);
  BindWidgetsAndPools(registry);
  // Loader callbacks receive their result as one sequence from 1; an empty slot is nil.
  RegisterAnyPusher(typeid(ResourceManager::Result), [](lua_State* L, const std::any& value) {
    Stack<ResourceManager::Result>::Push(L, std::any_cast<const ResourceManager::Result&>(value));
  });

  auto manager = registry.Class<ResourceManager, core::Manager>("ResourceManager");
  manager
      .Doc(
          "Owns the loaded asset bundles: Initialize(space, func) loads a space's manifest and "
          "then calls func; the loaders call func once with an array of what they found (nil "
          "where an asset is missing), perhaps before they return; bundles are unloaded with "
          "their dependencies.")
      .Method("Initialize",
              [](ResourceManager& m, const std::string& manifestName, LuaCallback initOK) {
                m.Initialize(manifestName, [initOK] {
                  if (initOK) initOK->Call({});
                });
              },
              {"manifestName", "initOK"})
      .Method("UnloadAssetBundle", &ResourceManager::UnloadAssetBundle,
              {"pathName", "abName", "isThorough"})
      .Method("UnloadAssetBundles", &ResourceManager::UnloadAssetBundles,
              {"pathName", "isThorough"})
      .Method("LoadAssetBundle", &ResourceManager::LoadAssetBundle, {"pathName", "abname"})
      .Method("LoadResource",
              [](ResourceManager& m, const std::string& pathName, const std::string& abName,
                 const std::string& assetName, const std::string& assetType, LuaCallback func) {
                m.LoadResource(pathName, abName, {assetName}, assetType, nullptr, std::move(func));
              },
              {"pathName", "abName", "assetName", "assetType", "func"})
      .Method("LoadResource",
              [](ResourceManager& m, const std::string& pathName, const std::string& abName,
                 Names assetNames, const std::string& assetType, LuaCallback func) {
                m.LoadResource(pathName, abName, std::move(assetNames), assetType, nullptr,
                               std::move(func));
              },
              {"pathName", "abName", "assetNames", "assetType", "func"})
      .Method("LoadResources",
              [](ResourceManager& m, const std::string& pathName, const std::string& abName,
                 const std::string& assetType, LuaCallback func) {
                m.LoadResources(pathName, abName, assetType, nullptr, std::move(func));
              },
              {"pathName", "abName", "assetType", "func"})
      .Method("LoadResources",
              [](ResourceManager& m, const std::string& pathName, const std::string& abName,
                 const std::string& assetName) {
                std::vector<std::shared_ptr<engine::SpriteAsset>> sprites;
                for (auto& asset : m.LoadResources(pathName, abName, assetName))
                  sprites.push_back(std::static_pointer_cast<engine::SpriteAsset>(asset));
                return sprites;
              },
              {"pathName", "abName", "assetName"});
  for (const auto& [name, kind] : ResourceManager::TypedLoaderFamilies())
    BindTypedFamily(manager, name.c_str(), kind);

  BindSoundManager(registry);
}

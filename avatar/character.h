#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/script_host.h"
#include "engine/component.h"
#include "engine/object.h"
#include "scripting/behaviours/lua_behaviour.h"

namespace engine {
class AnimationStateMachine;
class Camera;
class Material;
class SkinnedMeshRenderer;
class Transform;
}  // namespace engine

namespace avatar {

class Character;

// The avatar stage: a male body ("Role/Nan", gender 1) and a female one ("Role/Nv", gender 2)
// under "Role", and the camera "Camera" that shows them. On creation it finds what was not set
// beforehand, hides the camera, both bodies and "Role" (the scripts show what they need), then
// binds its Lua table as every Lua-script behaviour does.
class CharacterCtrl : public engine::Copyable<CharacterCtrl, scripting::LuaScriptBehaviour> {
 public:
  // 2 selects the female body, any other value the male one.
  int32_t gender = 1;
  int32_t m_ViewId = 0;
  // Merge the body's meshes after each change of outfit.
  bool m_Combine = false;
  engine::Ref<engine::AnimationStateMachine> m_Nv;
  engine::Ref<engine::AnimationStateMachine> m_Nan;
  engine::Ref<Character> m_NvSharp;
  engine::Ref<Character> m_NanSharp;
  // The state machine SetBool, SetFloat, SetInteger and SetTrigger drive; empty at first.
  engine::Ref<engine::AnimationStateMachine> m_Anim;
  engine::Ref<engine::Transform> m_RoleParent;
  engine::Ref<engine::Camera> m_RoleCamera;

  // Makes the body of `character` the model of `gender`, destroying the model it replaces, and
  // returns it; nullptr (logged) when `character` carries no Character.
  Character* SetCharacter(int32_t newGender, engine::SceneObject* character);
  // Dresses the body of the current gender (Character::SetCloths).
  void SetCloths(const std::vector<std::string>& cloths, std::shared_ptr<core::ScriptFunction> func,
                 int32_t layer);
  void SetMaterial(std::shared_ptr<engine::Material> material);
  std::shared_ptr<engine::Material> GetMaterial();
  void SetCamera(bool openCamera);
  // Set that parameter of Anim; nothing when Anim is empty.
  void SetBool(const std::string& prameter, bool value);
  void SetFloat(const std::string& prameter, float value);
  void SetInteger(const std::string& prameter, int32_t value);
  void SetTrigger(const std::string& prameter);
  // Calls the stage's Lua function "CallBack" with (go, param).
  void CallBack(const core::ScriptValue& go, const core::ScriptValue& param);

  // The body of the current gender: the remembered one, else the Character of the stage's
  // direct child "Nv" or "Nan" (then remembered); nullptr when there is none.
  Character* CurrentBody();

 protected:
  void OnCreate() override;
};

// A body model with all its outfit parts as descendants; its skeleton root is the child
// "Bip001". It receives the model's animation events "CallBack", "CallBackString",
// "CallBackInt", "CallBackFloat" and "CallBackObject" and hands them to the stage.
class Character : public engine::Copyable<Character, engine::Component> {
 public:
  Character();
  Character(const Character& other);

  engine::Ref<CharacterCtrl> m_Ctrl;
  engine::Ref<engine::AnimationStateMachine> m_Animator;
  // The renderer of the merged mesh, once there is one.
  engine::Ref<engine::SkinnedMeshRenderer> m_CombineMesh;

  void SetCharacterCtrl(CharacterCtrl* ctrl) { m_Ctrl = ctrl; }
  // The merged mesh's own material; nullptr before a merge.
  std::shared_ptr<engine::Material> GetMaterial();
  void SetMaterial(std::shared_ptr<engine::Material> material);
  // Shows the parts at the paths in `cloths`, merges when the stage says so (the merged mesh on
  // render layer `layer`), then calls `func` once with the body's object.
  void SetCloths(const std::vector<std::string>& cloths, std::shared_ptr<core::ScriptFunction> func,
                 int32_t layer);

  // Animation-event receivers: each calls the stage's CallBack(body object, value).
  void CallBack();
  void CallBackString(const std::string& value);
  void CallBackInt(int32_t value);
  void CallBackFloat(float value);
  void CallBackObject(const core::ScriptValue& value);

 protected:
  void OnCreate() override;

 private:
  void AddAnimationEventMethods();
  void ToStage(const core::ScriptValue& value);
  CharacterCtrl* Stage() const;
  engine::SkinnedMeshRenderer* MergedRenderer();
};

}  // namespace avatar

// Script-visible classes of the avatars and the effects.
#include <memory>
#include <string>
#include <vector>

#include "avatar/character.h"
#include "avatar/combine_renderers.h"
#include "avatar/gaussian_blur.h"
#include "avatar/screen_effects.h"
#include "engine/animation/state_machine.h"
#include "engine/physics/camera.h"
#include "engine/render/material.h"
#include "engine/render/shader.h"
#include "engine/transform.h"
#include "scripting/bind/area.h"

namespace {

using namespace avatar;
using scripting::bind::Registry;
using Function = std::shared_ptr<core::ScriptFunction>;
using MaterialPtr = std::shared_ptr<engine::Material>;

void BindCharacters(Registry& registry) {
  registry.Class<Character, engine::Component>("Character")
      .Addable()
      .Method("SetCharacterCtrl", &Character::SetCharacterCtrl, {"ctrl"})
      .Method("GetMaterial", &Character::GetMaterial)
      .Method("SetMaterial", &Character::SetMaterial, {"material"})
      .Method("SetCloths", &Character::SetCloths, {"cloths", "func", "layer"})
      .Doc(
          "A body model: its outfit parts are its descendants, its skeleton root the child "
          "Bip001. SetCloths(cloths, func, layer) shows the parts at the paths in cloths, merges "
          "them when the stage's Combine is set (the merged child \"combineMesh\" goes on render "
          "layer layer), then calls func(bodyObject) once. GetMaterial and SetMaterial reach the "
          "merged mesh's own material (nil before a merge). Its animation events CallBack, "
          "CallBackString, CallBackInt, CallBackFloat and CallBackObject call the stage's "
          "CallBack(bodyObject, value).");

  registry.Class<CharacterCtrl, scripting::LuaScriptBehaviour>("CharacterCtrl")
      .Addable()
      .Field("Gender", &CharacterCtrl::gender)
      .Field("ViewId", &CharacterCtrl::m_ViewId)
      .Field("Combine", &CharacterCtrl::m_Combine)
      .Field("NvSharp", &CharacterCtrl::m_NvSharp)
      .Field("NanSharp", &CharacterCtrl::m_NanSharp)
      .Field("RoleParent", &CharacterCtrl::m_RoleParent)
      .Field("RoleCamera", &CharacterCtrl::m_RoleCamera)
      .Field("Anim", &CharacterCtrl::m_Anim)
      .Method("SetNvAnimator",
              [](CharacterCtrl& c, engine::AnimationStateMachine* value) { c.m_Nv = value; },
              {"value"})
      .Method("GetNvAnimator", [](const CharacterCtrl& c) { return c.m_Nv.get(); })
      .Method("SetNanAnimator",
              [](CharacterCtrl& c, engine::AnimationStateMachine* value) { c.m_Nan = value; },
              {"value"})
      .Method("GetNanAnimator", [](const CharacterCtrl& c) { return c.m_Nan.get(); })
      .Method("SetBool", &CharacterCtrl::SetBool, {"prameter", "value"})
      .Method("SetFloat", &CharacterCtrl::SetFloat, {"prameter", "value"})
      .Method("SetInteger", &CharacterCtrl::SetInteger, {"prameter", "value"})
      .Method("SetTrigger", &CharacterCtrl::SetTrigger, {"prameter"})
      .Method("SetCharacter", &CharacterCtrl::SetCharacter, {"gender", "character"})
      .Method("SetCloths", &CharacterCtrl::SetCloths, {"cloths", "func", "layer"})
      .Method("SetMaterial", &CharacterCtrl::SetMaterial, {"material"})
      .Method("GetMaterial", &CharacterCtrl::GetMaterial)
      .Method("SetCamera", &CharacterCtrl::SetCamera, {"openCamera"})
      .Method("CallBack", &CharacterCtrl::CallBack, {"go", "param"})
      .Doc(
          "The avatar stage: \"Role/Nan\" (Gender 1) and \"Role/Nv\" (Gender 2) under \"Role\", "
          "and the camera \"Camera\". On creation it finds what was not set, hides the camera, "
          "both bodies and \"Role\", then binds its Lua table like LuaScriptBehaviour. SetCloths, "
          "SetMaterial and GetMaterial act on the body of the current Gender; CallBack(go, param) "
          "calls the table's CallBack(go, param). SetBool, SetFloat, SetInteger and SetTrigger "
          "set a parameter of the state machine Anim (nothing while Anim is nil); the two "
          "bodies' state machines are found on creation and kept by SetCharacter.");

  registry.Class<CombineSkinnedMeshRenderer, engine::Component>("CombineSkinnedMeshRenderer")
      .Addable()
      .Method("Combine", &CombineSkinnedMeshRenderer::Combine)
      .Doc(
          "Merges the drawing skinned parts of its body into one skinned mesh with one material "
          "and one texture atlas of at most 1024 x 1024 pixels, on a new child \"combineMesh\"; "
          "the parts' objects are destroyed.");
  registry.Class<CombineMeshRenderer, engine::Component>("CombineMeshRenderer")
      .Addable()
      .Method("Init", [](CombineMeshRenderer& c, Function func) { c.Init(std::move(func)); },
              {"func"})
      .Method("Init", [](CombineMeshRenderer& c) { c.Init(); })
      .Doc(
          "Init(func) merges the drawing static meshes under its object into one mesh drawn by "
          "its own object, deactivates the parts' objects, then calls func() once.");
}

void BindEffects(Registry& registry) {
  registry.Class<GaussianBlur, engine::Behaviour>("GaussianBlur")
      .Addable()
      .Field("CurShader", &GaussianBlur::CurShader)
      .StaticField("ChangeValue", &GaussianBlur::ChangeValue)
      .StaticField("ChangeValue2", &GaussianBlur::ChangeValue2)
      .StaticField("ChangeValue3", &GaussianBlur::ChangeValue3)
      .Field("DownSampleNum", &GaussianBlur::DownSampleNum)
      .Field("BlurSpreadSize", &GaussianBlur::BlurSpreadSize)
      .Field("BlurIterations", &GaussianBlur::BlurIterations)
      .Doc(
          "Blurs its camera's picture with the shader \"DIY/GaussianBlur\" at 1 / "
          "2^DownSampleNum of its size, BlurIterations times. Every frame the three settings "
          "are taken from the class-wide ChangeValue, ChangeValue2 and ChangeValue3 (first "
          "written by the first blur that starts), so writing those changes every blur.");
  registry.Class<ShakeCamera, engine::Behaviour>("ShakeCamera")
      .Addable()
      .Static("Shake", &ShakeCamera::Shake)
      .Field("m_Camera", &ShakeCamera::m_Camera)
      .StaticField("isShake", &ShakeCamera::isShake)
      .Doc(
          "ShakeCamera.Shake() jitters the viewport of every ShakeCamera's camera for about "
          "0.1 s by at most half a percent of the screen, then leaves it at (0, 0, 1, 1).");
  registry.Class<ShakeCameraControl, engine::Behaviour>("ShakeCameraControl")
      .Addable()
      .Field("StartTime", &ShakeCameraControl::StartTime)
      .Field("shaketime", &ShakeCameraControl::shaketime)
      .Field("IsShake", &ShakeCameraControl::isShake)
      .Doc(
          "Once IsShake is set: waits StartTime seconds, then requests shakes for shaketime "
          "seconds.");
  registry.Class<BulletMoveController, engine::Behaviour>("BulletMoveController")
      .Addable()
      .Method("InitBulletSpeed", &BulletMoveController::InitBulletSpeed, {"speed"})
      .Field("xSpeed", &BulletMoveController::xSpeed)
      .Field("ySpeed", &BulletMoveController::ySpeed)
      .Field("zSpeed", &BulletMoveController::zSpeed)
      .Doc(
          "Moves its object by (xSpeed, ySpeed, zSpeed) along its own axes every physics step; "
          "InitBulletSpeed(speed) sets ySpeed to speed / 20.");
}

}  // namespace

HALLSHELL_BINDINGS(avatar) {
  BindCharacters(registry);
  BindEffects(registry);
}

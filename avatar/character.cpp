#include "avatar/character.h"

#include <charconv>
#include <optional>

#include "avatar/combine_renderers.h"
#include "engine/animation/state_machine.h"
#include "engine/log.h"
#include "engine/physics/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh/mesh_renderer.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/world.h"
#include "scripting/behaviours/script_value.h"

namespace avatar {
namespace {

constexpr int32_t kFemale = 2;
constexpr const char* kMergedChild = "combineMesh";

template <class T>
T* ComponentAt(const engine::Transform& root, std::string_view path) {
  engine::Transform* found = root.Find(path);
  return found ? found->scene_object()->GetComponent<T>() : nullptr;
}

// Animation events carry text; the number receivers read a whole number from it.
template <class T>
std::optional<T> Number(const std::string& text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return {};
  return value;
}

}  // namespace

// --- CharacterCtrl

void CharacterCtrl::OnCreate() {
  engine::Transform& stage = transform();
  if (!m_Nan) m_Nan = ComponentAt<engine::AnimationStateMachine>(stage, "Role/Nan");
  if (!m_NanSharp) m_NanSharp = ComponentAt<Character>(stage, "Role/Nan");
  if (!m_Nv) m_Nv = ComponentAt<engine::AnimationStateMachine>(stage, "Role/Nv");
  if (!m_NvSharp) m_NvSharp = ComponentAt<Character>(stage, "Role/Nv");
  if (!m_RoleCamera) m_RoleCamera = ComponentAt<engine::Camera>(stage, "Camera");
  if (!m_RoleParent) m_RoleParent = stage.Find("Role");
  if (engine::Camera* camera = m_RoleCamera.get()) camera->scene_object()->SetActive(false);
  for (const auto* body : {&m_NanSharp, &m_NvSharp})
    if (Character* character = body->get()) character->scene_object()->SetActive(false);
  if (engine::Transform* role = m_RoleParent.get()) role->scene_object()->SetActive(false);
  LuaScriptBehaviour::OnCreate();
}

Character* CharacterCtrl::SetCharacter(int32_t newGender, engine::SceneObject* character) {
  gender = newGender;
  Character* body = character ? character->GetComponent<Character>() : nullptr;
  if (!body) {
    engine::Log::Error(scene_object()->name() +
                       ".SetCharacter: " + (character ? character->name() : std::string("nil")) +
                       " is no body model (it has no Character)");
    return nullptr;
  }
  body->m_Ctrl = this;
  engine::Ref<engine::AnimationStateMachine>& animator = gender == kFemale ? m_Nv : m_Nan;
  engine::Ref<Character>& slot = gender == kFemale ? m_NvSharp : m_NanSharp;
  // The model replaced is the one its animator sits on (its body's, when it has none).
  engine::SceneObject* replaced = animator ? animator->scene_object()
                                  : slot   ? slot->scene_object()
                                           : nullptr;
  if (replaced && replaced != character) engine::World::Get().Destroy(replaced);
  animator = character->GetComponent<engine::AnimationStateMachine>();
  slot = body;
  return body;
}

Character* CharacterCtrl::CurrentBody() {
  engine::Ref<Character>& slot = gender == kFemale ? m_NvSharp : m_NanSharp;
  if (!slot) slot = ComponentAt<Character>(transform(), gender == kFemale ? "Nv" : "Nan");
  return slot.get();
}

void CharacterCtrl::SetCloths(const std::vector<std::string>& cloths,
                              std::shared_ptr<core::ScriptFunction> func, int32_t layer) {
  Character* body = CurrentBody();
  if (!body) {
    engine::Log::Error(scene_object()->name() + ".SetCloths: the stage has no body of gender " +
                       std::to_string(gender));
    return;
  }
  body->SetCloths(cloths, std::move(func), layer);
}

void CharacterCtrl::SetMaterial(std::shared_ptr<engine::Material> material) {
  if (Character* body = CurrentBody()) body->SetMaterial(std::move(material));
}

std::shared_ptr<engine::Material> CharacterCtrl::GetMaterial() {
  Character* body = CurrentBody();
  return body ? body->GetMaterial() : nullptr;
}

void CharacterCtrl::SetCamera(bool openCamera) {
  if (engine::Camera* camera = m_RoleCamera.get()) camera->scene_object()->SetActive(openCamera);
}

void CharacterCtrl::SetBool(const std::string& prameter, bool value) {
  if (engine::AnimationStateMachine* anim = m_Anim.get()) anim->SetBool(prameter, value);
}

void CharacterCtrl::SetFloat(const std::string& prameter, float value) {
  if (engine::AnimationStateMachine* anim = m_Anim.get()) anim->SetFloat(prameter, value);
}

void CharacterCtrl::SetInteger(const std::string& prameter, int32_t value) {
  if (engine::AnimationStateMachine* anim = m_Anim.get()) anim->SetInteger(prameter, value);
}

void CharacterCtrl::SetTrigger(const std::string& prameter) {
  if (engine::AnimationStateMachine* anim = m_Anim.get()) anim->SetTrigger(prameter);
}

void CharacterCtrl::CallBack(const core::ScriptValue& go, const core::ScriptValue& param) {
  CallLuaScriptFunc("CallBack", go, param);
}

// --- Character

Character::Character() {
  AddAnimationEventMethods();
}

Character::Character(const Character& other)
    : engine::Copyable<Character, engine::Component>(other),
      m_Ctrl(other.m_Ctrl),
      m_Animator(other.m_Animator),
      m_CombineMesh(other.m_CombineMesh) {
  AddAnimationEventMethods();
}

void Character::OnCreate() {
  engine::Transform* parent = transform().parent();
  engine::Transform* grandparent = parent ? parent->parent() : nullptr;
  if (grandparent) m_Ctrl = grandparent->scene_object()->GetComponent<CharacterCtrl>();
  if (!m_Animator) m_Animator = scene_object()->GetComponent<engine::AnimationStateMachine>();
}

CharacterCtrl* Character::Stage() const {
  if (CharacterCtrl* ctrl = m_Ctrl.get()) return ctrl;
  engine::Transform* parent = transform().parent();
  engine::Transform* grandparent = parent ? parent->parent() : nullptr;
  return grandparent ? grandparent->scene_object()->GetComponent<CharacterCtrl>() : nullptr;
}

void Character::SetCloths(const std::vector<std::string>& cloths,
                          std::shared_ptr<core::ScriptFunction> func, int32_t layer) {
  engine::SceneObject& body = *scene_object();
  for (const std::string& path : cloths)
    if (engine::Transform* part = transform().Find(path)) part->scene_object()->SetActive(true);
  CharacterCtrl* stage = Stage();
  if (!stage) {
    engine::Log::Error(body.name() +
                       ".SetCloths: the body has no stage (no CharacterCtrl set "
                       "and none two levels up)");
    return;
  }
  if (stage->m_Combine) {
    body.AddComponent<CombineSkinnedMeshRenderer>()->Combine();
    // The child of this merge: earlier merged children were collected into it and hidden.
    engine::SceneObject* merged = nullptr;
    for (engine::Transform* child : transform().children())
      if (child->scene_object()->name() == kMergedChild && child->scene_object()->active_self())
        merged = child->scene_object();
    if (merged) {
      merged->layer = layer;
      m_CombineMesh = merged->GetComponent<engine::SkinnedMeshRenderer>();
    } else {
      engine::Log::Error(body.name() +
                         ".SetCloths: no merged child \"combineMesh\" after the "
                         "merge; the parts are left as they are");
    }
  }
  if (func) {
    func->Call({scripting::ObjectValue(&body)});
    func.reset();
  }
}

engine::SkinnedMeshRenderer* Character::MergedRenderer() {
  if (!m_CombineMesh)
    if (engine::Transform* merged = transform().Find(kMergedChild))
      m_CombineMesh = merged->scene_object()->GetComponent<engine::SkinnedMeshRenderer>();
  return m_CombineMesh.get();
}

std::shared_ptr<engine::Material> Character::GetMaterial() {
  engine::SkinnedMeshRenderer* renderer = MergedRenderer();
  return renderer && !renderer->materials().empty() ? renderer->materials().front() : nullptr;
}

void Character::SetMaterial(std::shared_ptr<engine::Material> material) {
  engine::SkinnedMeshRenderer* renderer = MergedRenderer();
  if (!renderer) {
    engine::Log::Warning(scene_object()->name() + ".SetMaterial: the body has no merged mesh");
    return;
  }
  renderer->set_materials({std::move(material)});
}

void Character::AddAnimationEventMethods() {
  AddMessageMethod("CallBack", [this](const std::string&) { CallBack(); });
  AddMessageMethod("CallBackString", [this](const std::string& text) { CallBackString(text); });
  AddMessageMethod("CallBackObject", [this](const std::string& text) { CallBackObject(text); });
  AddMessageMethod("CallBackInt", [this](const std::string& text) {
    if (auto value = Number<int32_t>(text)) return CallBackInt(*value);
    engine::Log::Warning("animation event CallBackInt on " + scene_object()->name() +
                         " skipped: its value is not an integer: \"" + text + "\"");
  });
  AddMessageMethod("CallBackFloat", [this](const std::string& text) {
    if (auto value = Number<float>(text)) return CallBackFloat(*value);
    engine::Log::Warning("animation event CallBackFloat on " + scene_object()->name() +
                         " skipped: its value is not a number: \"" + text + "\"");
  });
}

void Character::ToStage(const core::ScriptValue& value) {
  if (CharacterCtrl* stage = m_Ctrl.get())
    stage->CallBack(scripting::ObjectValue(scene_object()), value);
}

void Character::CallBack() {
  ToStage({});
}
void Character::CallBackString(const std::string& value) {
  ToStage(value);
}
void Character::CallBackInt(int32_t value) {
  ToStage(static_cast<double>(value));
}
void Character::CallBackFloat(float value) {
  ToStage(static_cast<double>(value));
}
void Character::CallBackObject(const core::ScriptValue& value) {
  ToStage(value);
}

}  // namespace avatar

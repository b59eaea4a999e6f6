#include <gtest/gtest.h>

#include "avatar/character.h"
#include "avatar/combine_renderers.h"
#include "avatar/gaussian_blur.h"
#include "avatar/screen_effects.h"
#include "avatar/template_components.h"
#include "core/facade.h"
#include "engine/animation/clip_animation.h"
#include "engine/animation/state_machine.h"
#include "engine/bundle/animator_controller_asset.h"
#include "engine/bundle/template_asset.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/physics/camera.h"
#include "engine/render/mesh/mesh_renderer.h"
#include "engine/scene_object.h"
#include "engine/template_instantiation.h"
#include "engine/world.h"
#include "scripting/behaviours/script_value.h"
#include "scripting/lua_manager.h"
#include "tests/avatar/body_fixture.h"

namespace {

using avatar::Character;
using avatar::CharacterCtrl;
using engine::SceneObject;

// The stage's Lua table, handed out by "ObjectBase": it writes every CallBack it receives to
// `calls` as "<object name> <value>".
constexpr const char* kStageScript = R"(
calls = {}
function Describe(v)
  if type(v) == "userdata" then return v.name end
  return tostring(v)
end
function ObjectBase(name)
  return {
    Awake = function(go) awake = go.name end,
    CallBack = function(go, value) calls[#calls + 1] = Describe(go) .. " " .. Describe(value) end,
  }
end
function SetGlobal(name, value) _G[name] = value end
function Take()
  local text = table.concat(calls, "|")
  calls = {}
  return text
end
)";

// A stage object as content lays it out: Role/Nan and Role/Nv with their bodies, and Camera.
class CharacterTest : public testing::Test {
 protected:
  CharacterTest() {
    SceneObject::Create("GameManager");
    lua = core::AppFacade::Instance().AddManager<scripting::LuaManager>("LuaManager");
    Run(kStageScript);
  }
  ~CharacterTest() override { world.LoadScene(0, {}); }

  void Run(const std::string& code) { lua->state()->Run(code, "=test"); }
  core::ScriptValue Eval(const std::string& expression) {
    Run("function Result() return " + expression + " end");
    return lua->CallFunction("Result", {}).value_or(core::ScriptValues{{}}).at(0);
  }
  std::string Text(const std::string& expression) {
    const core::ScriptValue value = Eval(expression);
    return std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : "?";
  }
  template <class T>
  void SetGlobal(const std::string& name, T* object) {
    lua->CallFunction("SetGlobal", {name, scripting::ObjectValue(object)});
  }
  void Frame() { loop.Step(1.0 / 30); }

  // Builds the stage inactive, then activates it so its creation runs.
  CharacterCtrl* MakeStage(bool with_camera = true) {
    stage_object = SceneObject::Create("AvatarStage");
    stage_object->SetActive(false);
    auto* role = SceneObject::Create("Role", &stage_object->transform());
    nan = avatar_test::MakeBody(avatar_test::StandardParts(), &role->transform());
    AddStateMachine(*nan);
    nan->AddComponent<Character>();
    nv = avatar_test::MakeBody(avatar_test::StandardParts(), &role->transform());
    nv->set_name("Nv");
    AddStateMachine(*nv);
    nv->AddComponent<Character>();
    if (with_camera)
      SceneObject::Create("Camera", &stage_object->transform())->AddComponent<engine::Camera>();
    auto* stage = stage_object->AddComponent<CharacterCtrl>();
    stage->luafile = "AvatarStage";
    stage_object->SetActive(true);
    SetGlobal("stage", stage);
    return stage;
  }
  static engine::AnimationStateMachine* AddStateMachine(SceneObject& body) {
    using Controller = engine::AnimatorControllerAsset;
    auto* machine = body.AddComponent<engine::AnimationStateMachine>();
    using Type = Controller::ParameterType;
    Controller::State idle;
    idle.name = "Idle";
    machine->set_controller(
        std::make_shared<Controller>("body",
                                     std::vector<Controller::Parameter>{{"speed", Type::Float, 0},
                                                                        {"wave", Type::Trigger, 0},
                                                                        {"sit", Type::Bool, 0},
                                                                        {"pose", Type::Int, 0}},
                                     std::vector<Controller::State>{idle}, "Idle"));
    return machine;
  }
  // Shows the stage's role and the body of `gender`, as the scripts do.
  void Show(CharacterCtrl& stage, SceneObject& body) {
    stage.m_RoleParent->scene_object()->SetActive(true);
    body.SetActive(true);
  }

  engine::ScopedLogCapture log;
  engine::World& world = engine::World::Get();
  engine::Loop loop{world};
  scripting::LuaManager* lua = nullptr;
  SceneObject* stage_object = nullptr;
  SceneObject* nan = nullptr;
  SceneObject* nv = nullptr;
};

TEST_F(CharacterTest, CreationFindsTheStagesPartsHidesThemAndThenBindsTheLuaTable) {
  CharacterCtrl* stage = MakeStage();
  EXPECT_EQ(Text("awake"), "AvatarStage");
  EXPECT_EQ(stage->m_NanSharp.get(), nan->GetComponent<Character>());
  EXPECT_EQ(stage->m_NvSharp.get(), nv->GetComponent<Character>());
  EXPECT_EQ(Text("stage.RoleParent.sceneObject.name"), "Role");
  EXPECT_EQ(Text("stage.RoleCamera.sceneObject.name"), "Camera");
  EXPECT_EQ(Text("stage.NvSharp.sceneObject.name"), "Nv");
  EXPECT_EQ(std::get<double>(Eval("stage.Gender")), 1);
  EXPECT_EQ(std::get<bool>(Eval("stage.Combine")), false);
  EXPECT_FALSE(stage->m_RoleCamera->scene_object()->active_self());
  EXPECT_FALSE(stage->m_RoleParent->scene_object()->active_self());
  EXPECT_FALSE(nan->active_self());
  EXPECT_FALSE(nv->active_self());
  Run("stage:SetCamera(true)");
  EXPECT_TRUE(stage->m_RoleCamera->scene_object()->active_self());
  // The bodies learn their stage when they first become active.
  Show(*stage, *nan);
  EXPECT_EQ(nan->GetComponent<Character>()->m_Ctrl.get(), stage);
}

TEST_F(CharacterTest, TheParameterSettersDriveAnimAndDoNothingWhileItIsEmpty) {
  CharacterCtrl* stage = MakeStage();
  EXPECT_EQ(stage->m_Nan.get(), nan->GetComponent<engine::AnimationStateMachine>());
  EXPECT_EQ(stage->m_Nv.get(), nv->GetComponent<engine::AnimationStateMachine>());
  Run("stage:SetFloat('speed', 2); stage:SetTrigger('wave')");
  EXPECT_TRUE(log->Lines().empty());
  EXPECT_EQ(nan->GetComponent<engine::AnimationStateMachine>()->GetFloat("speed"), 0);
  Run(R"(
    stage.Anim = stage:GetNvAnimator()
    stage:SetFloat("speed", 2.5)
    stage:SetBool("sit", true)
    stage:SetInteger("pose", 3)
    stage:SetTrigger("wave")
  )");
  auto* anim = nv->GetComponent<engine::AnimationStateMachine>();
  EXPECT_EQ(anim->GetFloat("speed"), 2.5f);
  EXPECT_TRUE(anim->GetBool("sit"));
  EXPECT_EQ(anim->GetInteger("pose"), 3);
  EXPECT_TRUE(anim->GetBool("wave"));
  Run("stage:SetNanAnimator(stage:GetNvAnimator())");
  EXPECT_EQ(stage->m_Nan.get(), anim);
}

TEST_F(CharacterTest, AStageWithoutACameraLeavesRoleCameraEmptyAndSetCameraDoesNothing) {
  MakeStage(false);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(Eval("stage.RoleCamera")));
  Run("stage:SetCamera(true)");
  EXPECT_TRUE(log->Lines().empty());
}

TEST_F(CharacterTest, SetCharacterReplacesTheFemaleModelAndLeavesTheMaleOne) {
  CharacterCtrl* stage = MakeStage();
  engine::Ref<SceneObject> old_nv = nv;
  auto* model = avatar_test::MakeBody(avatar_test::StandardParts());
  model->set_name("NvNew");
  model->AddComponent<Character>();
  SetGlobal("model", model);
  EXPECT_EQ(Text("stage:SetCharacter(2, model).sceneObject.name"), "NvNew");
  EXPECT_EQ(stage->gender, 2);
  EXPECT_EQ(model->GetComponent<Character>()->m_Ctrl.get(), stage);
  Frame();
  EXPECT_FALSE(old_nv);
  EXPECT_EQ(stage->m_NvSharp.get(), model->GetComponent<Character>());
  EXPECT_FALSE(stage->m_Nv) << "the new model has no state machine";
  EXPECT_EQ(stage->m_NanSharp.get(), nan->GetComponent<Character>());
  // Installing the same model again keeps it.
  Run("stage:SetCharacter(2, model)");
  Frame();
  EXPECT_TRUE(stage->m_NvSharp);
  // An object that is no body is refused.
  auto* stone = SceneObject::Create("Stone");
  SetGlobal("stone", stone);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(Eval("stage:SetCharacter(1, stone)")));
  EXPECT_TRUE(log->Contains("Stone is no body model"));
  EXPECT_EQ(stage->m_NanSharp.get(), nan->GetComponent<Character>());
}

TEST_F(CharacterTest, SetClothsWithNothingNamedAndNoMergeOnlyCallsTheFunctionOnce) {
  CharacterCtrl* stage = MakeStage();
  Show(*stage, *nan);
  Run(R"(
    called = 0
    local f = function(go) called = called + 1; dressed = go.name end
    stage:SetCloths({}, f, 0)
  )");
  EXPECT_EQ(std::get<double>(Eval("called")), 1);
  EXPECT_EQ(Text("dressed"), "Nan");
  EXPECT_EQ(avatar_test::SkinnedParts(*nan).size(), 4u);
  EXPECT_EQ(nan->transform().Find("combineMesh"), nullptr);
  EXPECT_TRUE(log->Lines().empty());
}

TEST_F(CharacterTest, SetClothsShowsTheNamedPartsMergesThemAndGivesTheMergedMaterial) {
  CharacterCtrl* stage = MakeStage();
  Show(*stage, *nv);
  stage->gender = 2;
  nv->transform().Find("Coat")->scene_object()->SetActive(false);
  nv->transform().Find("Shoes")->scene_object()->SetActive(false);
  Run(R"(
    stage.Combine = true
    stage:SetCloths({"Coat", "NoSuchPart", "Bip001/Spine"}, function(go) dressed = go.name end, 8)
  )");
  EXPECT_EQ(Text("dressed"), "Nv");
  EXPECT_FALSE(log->Contains("NoSuchPart"));
  // Head, coat and trousers merged; the shoes were not named and stay hidden.
  Character* body = nv->GetComponent<Character>();
  ASSERT_TRUE(body->m_CombineMesh);
  EXPECT_EQ(body->m_CombineMesh->scene_object()->layer, 8);
  EXPECT_EQ(body->m_CombineMesh->bones.size(), 12u);
  Frame();
  EXPECT_EQ(avatar_test::SkinnedParts(*nv).size(), 1u);
  EXPECT_TRUE(nv->transform().Find("Shoes"));
  EXPECT_EQ(Text("stage:GetMaterial().shaderName"), "Skinned/Unlit");
  Run("mine = stage:GetMaterial(); mine.renderQueue = 2450; stage:SetMaterial(mine)");
  EXPECT_EQ(body->m_CombineMesh->materials().front()->render_queue, 2450);
  EXPECT_EQ(std::get<double>(Eval("stage:GetMaterial().renderQueue")), 2450);
  // The male body has no merged mesh.
  Run("stage.Gender = 1");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(Eval("stage:GetMaterial()")));
}

TEST_F(CharacterTest, ABodyWithoutAStageShowsThePartsLogsAnErrorAndDoesNotCallBack) {
  auto* body_object = avatar_test::MakeBody(avatar_test::StandardParts());
  auto* body = body_object->AddComponent<Character>();
  body_object->transform().Find("Coat")->scene_object()->SetActive(false);
  SetGlobal("body", body);
  Run("called = false; body:SetCloths({'Coat'}, function() called = true end, 0)");
  EXPECT_TRUE(body_object->transform().Find("Coat")->scene_object()->active_self());
  EXPECT_TRUE(log->Contains("Nan.SetCloths: the body has no stage"));
  EXPECT_EQ(std::get<bool>(Eval("called")), false);
  // A stage with no body of its gender says so.
  CharacterCtrl* stage = MakeStage();
  stage->m_NvSharp = nullptr;
  stage->gender = 2;
  nv->set_name("Other");
  Run("stage:SetCloths({}, nil, 0)");
  EXPECT_TRUE(log->Contains("no body of gender 2"));
}

TEST_F(CharacterTest, AnimationEventsOnTheBodyReachTheStagesCallBack) {
  CharacterCtrl* stage = MakeStage();
  Show(*stage, *nan);
  auto clip = std::make_shared<engine::AnimationClip>();
  clip->name = "wave";
  clip->length = 1;
  clip->events = {{0.0, "CallBack", ""},          {0.1, "CallBackInt", "7"},
                  {0.2, "CallBackFloat", "0.5"},  {0.3, "CallBackString", "wave"},
                  {0.4, "CallBackObject", "hat"}, {0.5, "CallBackInt", "seven"}};
  auto* animation = nan->AddComponent<engine::ClipAnimation>();
  animation->AddClip(clip);
  animation->Play("wave");
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(Text("Take()"), "Nan nil|Nan 7|Nan 0.5|Nan wave|Nan hat");
  EXPECT_TRUE(log->Contains("CallBackInt on Nan skipped"));
  // Called directly, as scripts may.
  Run("stage:CallBack(stage.NanSharp.sceneObject, 3)");
  EXPECT_EQ(Text("Take()"), "Nan 3");
}

}  // namespace

namespace {

TEST_F(CharacterTest, ScriptsReachTheEffectsSharedValuesAndMembers) {
  auto* camera = SceneObject::Create("Camera");
  camera->AddComponent<engine::Camera>();
  SetGlobal("camera", camera);
  Run(R"(
    blur = camera:AddComponent(GaussianBlur)
    shake = camera:AddComponent(ShakeCamera)
    bullet = camera:AddComponent(BulletMoveController)
    bullet:InitBulletSpeed(100)
    ShakeCamera.Shake()
  )");
  Frame();
  EXPECT_EQ(std::get<double>(Eval("bullet.ySpeed")), 5);
  EXPECT_EQ(std::get<bool>(Eval("ShakeCamera.isShake")), true);
  EXPECT_EQ(Text("shake.m_Camera.sceneObject.name"), "Camera");
  EXPECT_EQ(std::get<double>(Eval("GaussianBlur.ChangeValue")), 2);
  EXPECT_EQ(std::get<double>(Eval("GaussianBlur.ChangeValue2")), 3);
  Run("GaussianBlur.ChangeValue3 = 1; blur.BlurIterations = 4");
  Frame();
  EXPECT_EQ(std::get<double>(Eval("blur.BlurIterations")), 1);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(Eval("blur.CurShader")));
}

}  // namespace

namespace {

// A stage as content writes it: the template's component types and their properties.
TEST_F(CharacterTest, AStageFromATemplateFindsItsBodiesAndTheEffectsTakeTheirProperties) {
  avatar::RegisterTemplateComponents();
  const std::string json = R"({"name": "Stage",
    "components": [{"type": "CharacterCtrl",
                    "properties": {"luafile": "none", "Gender": 2, "Combine": true}}],
    "children": [
      {"name": "Role", "children": [
        {"name": "Nan", "components": [{"type": "Character"}]},
        {"name": "Nv", "components": [{"type": "Character"}]}]},
      {"name": "Effects", "components": [
        {"type": "GaussianBlur", "properties": {"DownSampleNum": 1, "BlurIterations": 4}},
        {"type": "ShakeCameraControl", "properties": {"StartTime": 0.5, "IsShake": true}},
        {"type": "RendererQueueEdit", "properties": {"RenderQueue": 2600}},
        {"type": "BulletMoveController", "properties": {"ySpeed": 2}},
        {"type": "CombineMeshRenderer", "properties": {"isAwake": false}}]}]})";
  const auto asset = engine::TemplateAsset::Decode(
      "Stage", std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
  SceneObject* stage_root = engine::InstantiateTemplate(*asset);
  auto* stage = stage_root->GetComponent<CharacterCtrl>();
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage->gender, 2);
  EXPECT_TRUE(stage->m_Combine);
  ASSERT_TRUE(stage->m_NvSharp);
  EXPECT_EQ(stage->m_NvSharp->scene_object()->name(), "Nv");
  EXPECT_FALSE(stage->m_RoleParent->scene_object()->active_self());
  EXPECT_FALSE(stage->m_RoleCamera);
  SceneObject* effects = stage_root->transform().Find("Effects")->scene_object();
  EXPECT_EQ(effects->GetComponent<avatar::GaussianBlur>()->DownSampleNum, 1);
  EXPECT_EQ(effects->GetComponent<avatar::GaussianBlur>()->BlurIterations, 4);
  EXPECT_EQ(effects->GetComponent<avatar::ShakeCameraControl>()->StartTime, 0.5f);
  EXPECT_TRUE(effects->GetComponent<avatar::ShakeCameraControl>()->isShake);
  EXPECT_EQ(effects->GetComponent<avatar::RendererQueueEdit>()->RenderQueue, 2600);
  EXPECT_EQ(effects->GetComponent<avatar::BulletMoveController>()->ySpeed, 2.0f);
  EXPECT_NE(effects->GetComponent<avatar::CombineMeshRenderer>(), nullptr);
}

}  // namespace

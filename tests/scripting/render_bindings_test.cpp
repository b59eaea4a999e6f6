/*
 * Runs Lua snippets against the bound rendering and UI classes and checks the outcome from both
 * sides. A script creates named scene objects and sets properties on their components. The test
 * then finds the same objects by name in the engine's world, or evaluates a further Lua
 * expression, so a value has to survive the trip in each direction. Both tests reach their objects
 * through the one global world.
 */
#include <gtest/gtest.h>

#include "engine/physics/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/world.h"
#include "tests/scripting/lua_fixture.h"

namespace {

using scripting_test::LuaFixture;

TEST_F(LuaFixture, ScriptsSetASpriteRenderersColourOrderFlipAndItsOwnMaterialsOffset) {
  Run(R"(
    local go = Engine.SceneObject.New('Card')
    local r = go:AddComponent(Engine.SpriteRenderer)
    r.sortingOrder = 7
    r.color = Engine.Color.New(0.5, 0.5, 0.5, 1)
    r.flipX = true
    r.material:SetTextureOffset('_MainTex', Engine.Vector2.New(0.25, 0.5))
    shared_queue = r.sharedMaterial.renderQueue
  )");
  auto* renderer = engine::World::Get().FindObject("Card")->GetComponent<engine::SpriteRenderer>();
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(renderer->sorting_order, 7);
  EXPECT_EQ(renderer->color, glm::vec4(0.5f, 0.5f, 0.5f, 1));
  EXPECT_TRUE(renderer->flip_x);
  EXPECT_EQ(renderer->material()->GetTexture("_MainTex")->offset, glm::vec2(0.25f, 0.5f));
  // The offset went to the renderer's own instance, not the shared default.
  EXPECT_EQ(engine::Material::DefaultSprite()->GetTexture("_MainTex")->offset, glm::vec2(0.0f));
  // r was a local of the chunk above, so here it is an undefined global and the expression falls
  // through to shared_queue. Had r leaked into the globals, the result would be 0 instead of 3000.
  EXPECT_EQ(Eval<double>("r and 0 or shared_queue"), 3000);
  EXPECT_EQ(Eval<double>("Engine.SceneObject.Find('Card'):GetComponent(Engine.SpriteRenderer)"
                         ".material.mainTextureOffset.y"),
            0.5);
}

TEST_F(LuaFixture, ScriptsMoveACamerasViewportAndTintAnImage) {
  // target is a global on purpose, since the Eval calls below run as separate chunks and could not
  // see a local.
  Run(R"(
    local cam = Engine.SceneObject.New('Stage Camera'):AddComponent(Engine.Camera)
    cam.rect = Engine.ViewportRect.New(0.005, 0, 1, 1)
    local image = Engine.SceneObject.New('Face'):AddComponent(Engine.Image)
    image.color = Engine.Color.New(0.5, 0.5, 0.5, 1)
    target = Engine.RenderTexture.New(64, 32)
    cam.targetTexture = target
  )");
  // 0.005 has no exact binary form, hence the tolerant comparison, while values such as 0.5 are
  // compared exactly.
  EXPECT_FLOAT_EQ(Eval<float>("Engine.SceneObject.Find('Stage Camera')"
                              ":GetComponent(Engine.Camera).rect.x"),
                  0.005f);
  EXPECT_EQ(Eval<double>("target.width"), 64);
  EXPECT_EQ(Eval<double>("target.height"), 32);
  auto* image = engine::World::Get().FindObject("Face")->GetComponent<engine::Image>();
  EXPECT_EQ(image->color, glm::vec4(0.5f, 0.5f, 0.5f, 1));
  EXPECT_EQ(Eval<bool>("Engine.SceneObject.Find('Face'):GetComponent(Engine.Image).sprite == nil"),
            true);
}

}  // namespace

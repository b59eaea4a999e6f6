#include "tests/cards/card_table.h"

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "assets/resource_manager.h"
#include "cards/template_components.h"
#include "content/template_components.h"
#include "core/facade.h"
#include "engine/device.h"
#include "engine/input.h"
#include "engine/input_feed.h"
#include "engine/paths.h"
#include "engine/physics/camera.h"
#include "engine/render/png_writer.h"
#include "engine/scene_object.h"
#include "engine/ui/ui_events.h"
#include "tests/support/lua_eval.h"
#include "tools/hallpack/hallpack.h"

namespace cards_test {
namespace {

namespace fs = std::filesystem;

// A sheet of 13 x 5 cells of kCellWidth x kCellHeight, cell i in the test colour of face i;
// `extra_rows` more rows of white stand above the grid, which starts at the bottom-left.
engine::Pixels Sheet(int green, int extra_rows = 0) {
  engine::Pixels sheet;
  sheet.width = kCellWidth * 13;
  sheet.height = kCellHeight * (5 + extra_rows);
  sheet.rgba.assign(static_cast<size_t>(sheet.width) * sheet.height * 4, 255);
  for (int y = 0; y < sheet.height; ++y) {
    const int row_from_top = y / kCellHeight - extra_rows;
    if (row_from_top < 0) continue;
    for (int x = 0; x < sheet.width; ++x) {
      const int index = row_from_top * 13 + x / kCellWidth;
      std::uint8_t* p = sheet.rgba.data() + (static_cast<size_t>(y) * sheet.width + x) * 4;
      p[0] = static_cast<std::uint8_t>(FaceRed(index));
      p[1] = static_cast<std::uint8_t>(green);
      p[2] = kBlue;
    }
  }
  return sheet;
}

engine::Pixels Solid(int width, int height, glm::ivec4 colour) {
  engine::Pixels pixels{width, height, {}};
  for (int i = 0; i < width * height; ++i)
    for (int c = 0; c < 4; ++c) pixels.rgba.push_back(static_cast<std::uint8_t>(colour[c]));
  return pixels;
}

void WriteSpace(const testing_support::TempDir& dir) {
  const std::string table = "src/Cards/table/";
  fs::create_directories(dir.path() / table);
  engine::WritePng((dir.path() / (table + "faces.png")).string(), Sheet(kOldGreen));
  engine::WritePng((dir.path() / (table + "others.png")).string(), Sheet(kNewGreen));
  // A taller sheet: the grid sits at its bottom.
  engine::WritePng((dir.path() / (table + "tall.png")).string(), Sheet(kOldGreen, 2));
  engine::WritePng((dir.path() / (table + "small.png")).string(), Solid(100, 100, {0, 0, 0, 255}));
  engine::WritePng((dir.path() / (table + "back.png")).string(),
                   Solid(kCellWidth, kCellHeight, kBackColour));
  engine::WritePng((dir.path() / (table + "mark.png")).string(), Solid(10, 10, {255, 0, 255, 255}));
  dir.Write(table + "back.sprite.json", R"({"texture": "back", "rect": [0, 0, 40, 60]})");
  dir.Write(table + "mark.sprite.json", R"({"texture": "mark", "rect": [0, 0, 10, 10]})");
  dir.Write(table + "Factory.template.json",
            R"({"name": "Factory", "components": [{"type": "CardSpritesCtrl",
                "properties": {"cardWidth": 40, "cardHeight": 60}}]})");
  dir.Write(
      table + "Row.template.json",
      R"({"name": "Row", "components": [{"type": "CardLayer", "properties": {"orderBase": 100}}]})");
  // The back faces the camera (which looks along +z) at node y 0, the face at node y 180.
  dir.Write(table + "Card3D.template.json", R"({"name": "Card3D",
    "components": [{"type": "CardSprite"}, {"type": "BoxCollider", "properties": {"size": [0.4, 0.6, 0.05]}}],
    "children": [{"name": "obj", "children": [{"name": "node", "children": [
      {"name": "front", "transform": {"position": [0, 0, 0.001], "rotation": [0, 180, 0]},
       "components": [{"type": "SpriteRenderer"}],
       "children": [
         {"name": "flagA", "transform": {"position": [0.1, 0.2, -0.001]}, "components": [{"type": "SpriteRenderer"}]},
         {"name": "flagB", "active": false, "transform": {"position": [-0.1, 0.2, -0.001]}, "components": [{"type": "SpriteRenderer"}]}]},
      {"name": "back", "transform": {"position": [0, 0, -0.001]}, "components": [{"type": "SpriteRenderer"}]}]}]}]})");
  dir.Write(table + "Plain3D.template.json", R"({"name": "Plain3D",
    "components": [{"type": "CardSprite"}, {"type": "BoxCollider", "properties": {"size": [0.4, 0.6, 0.05]}}],
    "children": [{"name": "obj", "children": [{"name": "node", "children": [
      {"name": "front", "transform": {"rotation": [0, 180, 0]}, "components": [{"type": "SpriteRenderer"}]},
      {"name": "back", "components": [{"type": "SpriteRenderer"}]}]}]}]})");
  dir.Write(table + "Hand.template.json", R"({"name": "Hand",
    "components": [{"type": "Canvas"}, {"type": "CardLayer"}]})");
  dir.Write(table + "Card2D.template.json", R"({"name": "Card2D",
    "components": [{"type": "RectTransform", "properties": {"sizeDelta": [40, 60]}},
                   {"type": "CardSprite", "properties": {"is2DCard": true, "shootDistance": 20}}],
    "children": [
      {"name": "front", "components": [{"type": "RectTransform", "properties": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}, {"type": "Image"}],
       "children": [{"name": "mark", "components": [{"type": "RectTransform", "properties": {"sizeDelta": [10, 10]}}, {"type": "Image"}]}]},
      {"name": "back", "components": [{"type": "RectTransform", "properties": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}, {"type": "Image"}]}]})");
  // Effects: a skeleton whose one slot shows a square of kGlowColour, 1 unit a side, and
  // pulses in 0.5 s; a clip that moves the child "Dot" one unit in 0.5 s, played by a state
  // machine ("Pop" once, "Held" looping after the trigger "Hold").
  engine::WritePng((dir.path() / (table + "glow.png")).string(), Solid(8, 8, kGlowColour));
  dir.Write(table + "glow.atlas.json",
            R"({"texture": "glow", "sprites": [{"name": "dot", "rect": [0, 0, 8, 8]}]})");
  dir.Write(table + "pulse.skeleton.json", R"({"atlas": "glow", "bones": [{"name": "root"}],
    "slots": [{"name": "dot", "bone": "root", "attachment": "dot",
               "attachments": {"dot": {"width": 100, "height": 100}}}],
    "animations": {"pulse": {"duration": 0.5, "bones": {"root": {"scale": [
      {"time": 0, "x": 1, "y": 1}, {"time": 0.25, "x": 0.9, "y": 0.9}, {"time": 0.5, "x": 1, "y": 1}]}}}}})");
  dir.Write(table + "Pulse.template.json", R"({"name": "Pulse", "components": [
    {"type": "SkeletonRenderer", "properties": {"startingAnimation": "pulse"}},
    {"type": "AnimController", "properties": {"skeleton": ""}}]})");
  dir.Write(table + "Timed.template.json", R"({"name": "Timed",
    "children": [{"name": "Glow", "components": [{"type": "SkeletonRenderer", "properties": {"startingAnimation": "pulse"}}]}],
    "components": [{"type": "AnimController", "properties": {"skeleton": "Glow", "animPlayTime": 2}}]})");
  dir.Write(table + "Blink.template.json", R"({"name": "Blink", "children": [{"name": "Dot"}],
    "components": [
      {"type": "AnimationStateMachine", "properties": {
        "clips": [{"name": "pop", "curves": [{"path": "Dot", "property": "position",
                   "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.5, "value": [1, 0, 0]}]}]}],
        "controller": {"parameters": [{"name": "Hold", "type": "trigger"}], "defaultState": "Pop",
          "anyState": [{"to": "Held", "conditions": [{"parameter": "Hold"}]}],
          "states": [{"name": "Pop", "clip": "pop"}, {"name": "Held", "clip": "pop", "loop": true}]}}},
      {"type": "AnimController", "properties": {"animator": ""}}]})");
  dir.Write("src/Cards/lua/Main.lua", "function Main() end\n");
}

}  // namespace

int FaceRed(int index) {
  return 20 + 3 * index;
}

CardTableTest::CardTableTest() {
  engine::Device::Get().set_platform(engine::Platform::Android);
  engine::Device::Get().set_screen_size(kWidth, kHeight);
  engine::Paths::Get().set_persistent_folder(dir.str());
  engine::Paths::Get().set_data_folder(dir.str() + "/app");
  world.clock().set_fixed_delta_time(1.0 / 30);
  WriteSpace(dir);
  const std::vector<std::string> args = {
      (dir.path() / "src" / "Cards").string(), "--version", "1.0", "--shipped",
      (dir.path() / "trq").string(),           "--quiet"};
  std::ostringstream out, err;
  EXPECT_EQ(hallpack::Run(args, out, err), 0) << err.str();

  content::InstallBuiltinTemplates();
  cards::RegisterTemplateComponents();
  auto* host = engine::SceneObject::Create("GameManager");
  auto* resources = host->AddComponent<assets::ResourceManager>();
  core::AppFacade::Instance().AddManager("ResourceManager", resources);
  lua = core::AppFacade::Instance().AddManager<scripting::LuaManager>("LuaManager");
  Run("res = LuaHelper.GetResManager()");
  Run(testing_support::ReadFile(HALLSHELL_TEST_DATA "/table.lua"));
  Run("res:Initialize('Cards', function() ready = true end)");
  for (int i = 0; i < 2000 && !Bool("ready == true"); ++i) {
    loop.Step(1.0 / 30);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(Bool("ready == true"));
  Run("LoadTable()");

  auto* camera_object = engine::SceneObject::Create("Camera");
  camera_object->transform().set_position({0, 0, -10});
  auto* camera = camera_object->AddComponent<engine::Camera>();
  camera->orthographic = true;
  camera->orthographic_size = kHeight / 200.0f;
}

CardTableTest::~CardTableTest() {
  world.LoadScene(0, {});
  engine::Input::Get().Reset();
  engine::UiEvents::Get().Reset();
  core::AppFacade::Instance().RemoveManager("ResourceManager");
  renderer_.reset();
  surface_.reset();
}

void CardTableTest::Run(const std::string& code) {
  lua->state()->Run(code, "=test");
}

bool CardTableTest::Bool(const std::string& expression) {
  return testing_support::EvalLua<bool>(*lua->state(), expression);
}

double CardTableTest::Number(const std::string& expression) {
  return testing_support::EvalLua<double>(*lua->state(), expression);
}

std::string CardTableTest::Text(const std::string& expression) {
  return testing_support::EvalLua<std::string>(*lua->state(), expression);
}

std::string CardTableTest::ErrorOf(const std::string& code) {
  return testing_support::LuaErrorOf(*lua->state(), code);
}

std::vector<std::string> CardTableTest::Take() {
  std::vector<std::string> lines;
  std::istringstream in(Text("TakeJournal()"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool CardTableTest::LoggedLine(const std::string& line) const {
  for (const auto& logged : log->Lines())
    if (logged.text == line) return true;
  return false;
}

bool CardTableTest::Logged(engine::LogLevel level) const {
  for (const auto& logged : log->Lines())
    if (logged.level == level) return true;
  return false;
}

void CardTableTest::Frames(int n, double seconds) {
  for (int i = 0; i < n; ++i) loop.Step(seconds);
}

void CardTableTest::PointerAt(glm::vec2 world_point, bool held) {
  const glm::vec2 screen{kWidth / 2.0f + world_point.x * 100, kHeight / 2.0f + world_point.y * 100};
  const bool was_held = engine::Input::Get().pointer_held();
  if (held && !was_held)
    engine::InjectPointerDown(screen);
  else if (!held && was_held)
    engine::InjectPointerUp(screen);
  else
    engine::InjectPointerMove(screen);
  Frames(1);
}

void CardTableTest::Tap(glm::vec2 world_point) {
  PointerAt(world_point, true);
  PointerAt(world_point, false);
}

engine::Pixels CardTableTest::Render() {
  if (!surface_) {
    surface_ = engine::OffscreenSurface::Create(kWidth, kHeight);
    renderer_ = std::make_unique<engine::SceneRenderer>(*surface_);
  }
  renderer_->RenderFrame();
  engine::Pixels pixels = surface_->ReadScreen();
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  const fs::path folder = fs::path(HALLSHELL_BINARY_DIR) / "tests" / "cards";
  fs::create_directories(folder);
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  if (frame_++) name += "." + std::to_string(frame_);
  engine::WritePng((folder / (name + ".png")).string(), pixels);
  return pixels;
}

glm::ivec4 CardTableTest::PixelAt(const engine::Pixels& pixels, glm::vec2 world_point) {
  const int x = static_cast<int>(kWidth / 2.0f + world_point.x * 100);
  const int y = static_cast<int>(kHeight / 2.0f - world_point.y * 100);
  const std::uint8_t* p = pixels.at(x, y);
  return {p[0], p[1], p[2], p[3]};
}

int CardTableTest::FaceOf(const glm::ivec4& pixel, int green) {
  if (std::abs(pixel.g - green) > 3 || std::abs(pixel.b - kBlue) > 3) return -1;
  for (int index = 0; index < 65; ++index)
    if (std::abs(pixel.r - FaceRed(index)) <= 1) return index;
  return -1;
}

}  // namespace cards_test

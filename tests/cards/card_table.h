#pragma once

#include <gtest/gtest.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/loop.h"
#include "engine/paths.h"
#include "engine/render/offscreen_surface.h"
#include "engine/render/scene_renderer.h"
#include "engine/world.h"
#include "scripting/lua_manager.h"
#include "tests/support/temp_dir.h"

namespace cards_test {

// The test face sheets: cell i of a sheet has the red value FaceRed(i), and its own green per
// sheet, so the face a card shows can be read from the pixels.
constexpr int kCellWidth = 40;
constexpr int kCellHeight = 60;
int FaceRed(int index);
constexpr int kOldGreen = 40;
constexpr int kNewGreen = 160;
constexpr int kBlue = 90;
// The back's colour.
constexpr glm::ivec4 kBackColour{230, 230, 30, 255};
// The colour of the effects' skeleton.
constexpr glm::ivec4 kGlowColour{40, 200, 250, 255};

// A card table as a game space brings it: the space "Cards" packed by hallpack (face sheets, a
// back sprite, templates of a 3D card with two overlay marks, a 2D card, a row and the face
// factory, effects of a skeleton and of a state machine under effect controllers) and loaded
// through ResourceManager by real Lua (data/table.lua), with an orthographic camera over an 800 x
// 600 screen at 100 pixels a unit, centred on the origin.
class CardTableTest : public testing::Test {
 protected:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;

  CardTableTest();
  ~CardTableTest() override;

  void Run(const std::string& code);
  // The value of a Lua expression.
  bool Bool(const std::string& expression);
  double Number(const std::string& expression);
  std::string Text(const std::string& expression);
  std::string ErrorOf(const std::string& code);
  // The lines the card scripts journalled since the last call.
  std::vector<std::string> Take();
  bool LoggedLine(const std::string& line) const;
  bool Logged(engine::LogLevel level) const;

  void Frames(int n, double seconds = 1.0 / 30);
  // The pointer over the world point (x, y) for one frame, held or not.
  void PointerAt(glm::vec2 world, bool held);
  // A tap: press and release over the point, a frame each.
  void Tap(glm::vec2 world);

  // Draws the scene; the picture is also written to build/tests/cards/<test>.png.
  engine::Pixels Render();
  // The pixel over the world point (x, y).
  static glm::ivec4 PixelAt(const engine::Pixels& pixels, glm::vec2 world);
  // The index of the face whose test colour the pixel has, -1 for none.
  static int FaceOf(const glm::ivec4& pixel, int green = kOldGreen);

  engine::ScopedPaths paths;
  testing_support::TempDir dir;
  engine::ScopedLogCapture log;
  engine::World& world = engine::World::Get();
  engine::Loop loop{world};
  scripting::LuaManager* lua = nullptr;

 private:
  std::unique_ptr<engine::OffscreenSurface> surface_;
  std::unique_ptr<engine::SceneRenderer> renderer_;
  int frame_ = 0;
};

}  // namespace cards_test

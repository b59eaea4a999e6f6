/*
 * Exercises a resource store in two settings: the real resources found through DefaultRoot(), and
 * a small store that the fixture writes into a temporary folder. Names passed to Load are paths
 * relative to the root, with forward slashes and no file extension, and the requested kind decides
 * what may match. The fixture tests share one file layout and one log capture. The capture lets
 * them tell a quiet miss, which logs nothing, from a refused path, which logs an error.
 */
#include <gtest/gtest.h>

#include "engine/bundle/builtin_resources.h"
#include "engine/bundle/sprite_asset.h"
#include "engine/bundle/template_asset.h"
#include "engine/bundle/text_asset.h"
#include "engine/log.h"
#include "tests/assets/content_builder.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::AssetKind;
using engine::BuiltinResources;
using Strings = std::vector<std::string>;

// Takes the direct children only, in their stored order, so comparing the result with a list also
// checks the order.
std::vector<std::string> ChildNames(const engine::TemplateNode& node) {
  std::vector<std::string> names;
  for (const auto& child : node.children) names.push_back(child.name);
  return names;
}

// The repository's resources/, as the build copies them beside the test program.
TEST(ShippedResourcesTest, LoadingScreenAndNoNetworkDialogAreTemplates) {
  BuiltinResources resources(BuiltinResources::DefaultRoot());
  auto load = resources.Load<engine::TemplateAsset>("Local/Load");
  ASSERT_TRUE(load) << "resources at " << resources.root();
  EXPECT_EQ(load->root().name, "Load");
  EXPECT_EQ(ChildNames(load->root()), (std::vector<std::string>{"Logo", "Slider", "Text", "Tip"}));
  auto tip = resources.Load<engine::TemplateAsset>("Local/Tip");
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->root().name, "Tip");
  const auto children = ChildNames(tip->root());
  // Only the presence of "Sure" is required here, so the template may gain or reorder other
  // children.
  EXPECT_NE(std::find(children.begin(), children.end(), "Sure"), children.end());
  EXPECT_FALSE(resources.Load(AssetKind::Texture, "Local/Load"));  // a template, not a texture
}

class BuiltinResourcesTest : public ::testing::Test {
 protected:
  // resources_ is built from dir_.path(), so dir_ has to stay declared before it. The files are
  // written after resources_ exists, so the tests also rely on the store finding files added after
  // its construction.
  BuiltinResourcesTest() : resources_(dir_.path()) {
    assets_testing::WriteFile(dir_.path() / "Lobby/ui/cards.png", assets_testing::Png(8, 8));
    assets_testing::WriteFile(dir_.path() / "Lobby/ui/ace.sprite.json",
                              R"({"texture": "cards", "rect": [0, 0, 4, 4]})");
    assets_testing::WriteFile(dir_.path() / "Lobby/ui/king.sprite.json",
                              R"({"texture": "cards", "rect": [4, 4, 4, 4]})");
    // "../cards" from Lobby/ui/deep would reach the existing Lobby/ui/cards, so a refusal of this
    // sprite cannot be blamed on an absent texture.
    assets_testing::WriteFile(dir_.path() / "Lobby/ui/deep/queen.sprite.json",
                              R"({"texture": "../cards", "rect": [0, 0, 1, 1]})");
    assets_testing::WriteFile(dir_.path() / "Lobby/readme.txt", "hello");
  }
  testing_support::TempDir dir_;
  BuiltinResources resources_;
  engine::ScopedLogCapture log_;
};

TEST_F(BuiltinResourcesTest, SpriteFindsItsTextureInItsOwnFolder) {
  auto ace = resources_.Load<engine::SpriteAsset>("Lobby/ui/ace");
  ASSERT_TRUE(ace);
  // Compares the objects, not their contents: the sprite and a direct load must share one texture.
  EXPECT_EQ(ace->texture(), resources_.Load(AssetKind::Texture, "Lobby/ui/cards"));
  EXPECT_EQ(resources_.Load<engine::TextAsset>("Lobby/readme")->text(), "hello");
}

TEST_F(BuiltinResourcesTest, LoadAllInGivesTheKindDirectlyInsideTheFolderSortedByPath) {
  // Lobby/ui holds ace and king directly, while queen sits one folder deeper and cards is a
  // texture, which leaves two results.
  auto sprites = resources_.LoadAllIn("Lobby/ui", AssetKind::Sprite);
  ASSERT_EQ(sprites.size(), 2u);
  EXPECT_EQ(sprites[0]->name(), "Lobby/ui/ace");
  EXPECT_EQ(sprites[1]->name(), "Lobby/ui/king");
  EXPECT_TRUE(resources_.LoadAllIn("Lobby/none", AssetKind::Sprite).empty());
  // Listing covers the whole store and includes queen, although loading that sprite is refused.
  EXPECT_EQ(resources_.AssetNames(AssetKind::Sprite),
            (std::vector<std::string>{"Lobby/ui/ace", "Lobby/ui/deep/queen", "Lobby/ui/king"}));
}

TEST_F(BuiltinResourcesTest, AbsentResourceIsEmptyWithoutLogging) {
  EXPECT_FALSE(resources_.Load(AssetKind::Template, "Lobby/ui/nothing"));
  EXPECT_TRUE(log_->Lines().empty());
}

TEST_F(BuiltinResourcesTest, PathsThatLeaveTheStoreAreRefusedWithAnError) {
  // The target really exists beside the temporary folder. Without it, the load would come back
  // empty even if the path were followed.
  assets_testing::WriteFile(
      dir_.path().parent_path() / (dir_.path().filename().string() + "-outside.txt"), "secret");
  // For a folder named abc, the file is abc-outside.txt next to it and this path is
  // "../abc-outside".
  const std::string outside = "../" + dir_.path().filename().string() + "-outside";
  for (const std::string& path :
       Strings{outside, "/etc/hostname", "Lobby\\readme", "Lobby//readme", "./Lobby/readme"}) {
    // Without clearing, the error from the previous path would satisfy the check for this one.
    log_->Clear();
    EXPECT_FALSE(resources_.Load(AssetKind::Text, path)) << path;
    EXPECT_TRUE(log_->Contains(engine::LogLevel::Error, "resource path")) << path;
  }
  EXPECT_TRUE(resources_.LoadAllIn("..", AssetKind::Text).empty());
  EXPECT_TRUE(log_->Contains(engine::LogLevel::Error, "resource folder '..'"));
  // A texture name in a sprite is a path too.
  EXPECT_FALSE(resources_.Load(AssetKind::Sprite, "Lobby/ui/deep/queen"));
  EXPECT_TRUE(log_->Contains(engine::LogLevel::Error, "climbs out of its folder"));
  // This file lies outside dir_, so the test removes it itself.
  std::filesystem::remove(dir_.path().parent_path() /
                          (dir_.path().filename().string() + "-outside.txt"));
}

}  // namespace

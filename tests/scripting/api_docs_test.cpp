// The committed scripting reference matches what the registered bindings generate.
#include <gtest/gtest.h>

#include <filesystem>

#include "scripting/api_docs.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(ApiDocsTest, TheCommittedDocsAreCurrent) {
  // The path comes from the source tree set at build time, so the test does not depend on the
  // working directory.
  const fs::path docs = fs::path(HALLSHELL_SOURCE_DIR) / "docs";
  const scripting::LuaApiDocs generated = scripting::GenerateLuaApi();
  const std::string hint = "regenerate with: hallshell --lua-api docs";
  EXPECT_EQ(testing_support::ReadFile(docs / "scripting-api.md"), generated.markdown) << hint;
  for (const auto& [name, text] : generated.stubs)
    EXPECT_EQ(testing_support::ReadFile(docs / "lua-stubs" / name), text) << name << ": " << hint;
  // The loop above goes from generated stubs to files; this one goes the other way and finds files
  // left over from a stub that was dropped. Equal counts then confirm that the two sets match.
  size_t committed = 0;
  for (const auto& entry : fs::directory_iterator(docs / "lua-stubs")) {
    ++committed;
    EXPECT_TRUE(generated.stubs.count(entry.path().filename().string()))
        << entry.path() << " is no longer generated";
  }
  EXPECT_EQ(committed, generated.stubs.size());
}

// Writes to a temporary directory, so the committed docs stay untouched. The two texts sample a
// class with its base and a function with its parameter name.
TEST(ApiDocsTest, WritingCreatesThePageAndTheStubs) {
  testing_support::TempDir dir;
  scripting::WriteLuaApi(dir.str());
  EXPECT_TRUE(fs::exists(dir.path() / "scripting-api.md"));
  EXPECT_TRUE(fs::exists(dir.path() / "lua-stubs" / "global.lua"));
  EXPECT_TRUE(fs::exists(dir.path() / "lua-stubs" / "Engine.lua"));
  const std::string stubs = testing_support::ReadFile(dir.path() / "lua-stubs" / "global.lua");
  EXPECT_NE(stubs.find("---@class TimerManager : Manager"), std::string::npos);
  EXPECT_NE(stubs.find("function Util.MD5(source) end"), std::string::npos);
}

}  // namespace

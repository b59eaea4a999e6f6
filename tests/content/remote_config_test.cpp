#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include "content/remote_config.h"
#include "engine/log.h"
#include "tests/content/content_fixture.h"
#include "tests/support/content_server.h"

namespace content_test {
namespace {

struct ConfigCase {
  const char* name;
  const char* document;
  bool update_mode;
  const char* web_url;
  const char* loader;
  bool continues;  // the lobby's content check follows
};

// The routine "OnConfig" fetching the document from the content server.
class RemoteConfigTest : public ContentTest {
 protected:
  RemoteConfigTest() : server(temp.path() / "server") {
    core::AppConst::InitUrl = server.base_url() + "/AppInit.txt";
    core::AppConst::UpdateMode = true;
    core::AppConst::WebUrl = "http://before";
    core::AppConst::Loader = "before";
  }
  void Configure(const std::string& document) {
    temp.Write("server/AppInit.txt", document);
    runner->StartRoutine(content::OnConfig([this] { ++continued; }));
    ASSERT_TRUE(
        RunUntil([&] { return continued > 0 || log->Contains(engine::LogLevel::Error, ""); }));
  }

  testing_support::ContentServer server;
  int continued = 0;
  engine::ScopedLogCapture log;
};

class ConfigDocumentTest : public RemoteConfigTest,
                           public testing::WithParamInterface<ConfigCase> {};

// Keys are applied in order up to the first missing one: without webUrl the update mode is already
// false when the error comes, while without openUpdateAndroid the web URL keeps its seed. In both
// cases nothing continues.
TEST_P(ConfigDocumentTest, SetsTheSettingsKeyByKey) {
  Configure(GetParam().document);
  EXPECT_EQ(core::AppConst::UpdateMode, GetParam().update_mode);
  EXPECT_EQ(core::AppConst::WebUrl, GetParam().web_url);
  EXPECT_EQ(core::AppConst::Loader, GetParam().loader);
  EXPECT_EQ(continued, GetParam().continues ? 1 : 0);
  EXPECT_TRUE(log->Contains(engine::LogLevel::Info, GetParam().document))
      << "the received text is logged";
}

// Text 1 turns updating on, while the number 1 gives false. A trailing slash is cut from the web
// URL, and a webUrl or loader that is not text becomes empty text without stopping the routine.
INSTANTIATE_TEST_SUITE_P(
    Documents, ConfigDocumentTest,
    testing::Values(
        ConfigCase{"update_on", R"({"openUpdateAndroid":"1","webUrl":"https://cdn.example/hall"})",
                   true, "https://cdn.example/hall", "before", true},
        ConfigCase{"trailing_slash", R"({"openUpdateAndroid":"1","webUrl":"https://cdn/x/"})", true,
                   "https://cdn/x", "before", true},
        ConfigCase{"number_one", R"({"openUpdateAndroid":1,"webUrl":"https://cdn"})", false,
                   "https://cdn", "before", true},
        ConfigCase{"empty_text", R"({"openUpdateAndroid":"","webUrl":"https://cdn"})", false,
                   "https://cdn", "before", true},
        ConfigCase{"loader", R"({"openUpdateAndroid":"0","webUrl":"u","loader":"L2"})", false, "u",
                   "L2", true},
        ConfigCase{"web_url_of_wrong_kind", R"({"openUpdateAndroid":"1","webUrl":5})", true, "",
                   "before", true},
        ConfigCase{"loader_of_wrong_kind", R"({"openUpdateAndroid":"1","webUrl":"u","loader":{}})",
                   true, "u", "", true},
        ConfigCase{"not_an_object", R"(["openUpdateAndroid"])", true, "http://before", "before",
                   false},
        ConfigCase{"not_json", "<html>busy</html>", true, "http://before", "before", false},
        ConfigCase{"no_update_key", R"({"webUrl":"u"})", true, "http://before", "before", false},
        ConfigCase{"no_web_url", R"({"openUpdateAndroid":"0"})", false, "http://before", "before",
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteConfigTest, AFailedFetchChangesNothingAndStartsNothing) {
  core::AppConst::InitUrl = server.base_url() + "/missing.txt";
  runner->StartRoutine(content::OnConfig([this] { ++continued; }));
  ASSERT_TRUE(RunUntil([&] { return log->Contains(engine::LogLevel::Error, "missing.txt"); }));
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(continued, 0);
  EXPECT_TRUE(core::AppConst::UpdateMode);
  EXPECT_EQ(core::AppConst::WebUrl, "http://before");
  EXPECT_EQ(core::AppConst::Loader, "before");
}

TEST_F(RemoteConfigTest, AnEndlessDocumentIsCutOffAtItsCapAndStartsNothing) {
  content::UpdateSettings::max_config_bytes = 64 * 1024;
  std::atomic<size_t> sent{0};
  const auto observing =
      server.SetBodyObserver([&](const std::string&, size_t bytes, size_t) { sent = bytes; });
  server.SetFault("/AppInit.txt", testing_support::ContentServer::Fault::EndlessBody);
  Configure(R"({"openUpdateAndroid":"1","webUrl":"u"})");
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "longer than the 65536 bytes allowed"));
  EXPECT_EQ(continued, 0);
  EXPECT_EQ(core::AppConst::WebUrl, "http://before");
  EXPECT_LT(sent, 64u << 20) << "the transfer was stopped, not read to its end";
}

TEST_F(RemoteConfigTest, ALongDocumentIsAppliedWholeButLoggedCut) {
  // 47 bytes before the filler, 100000 of it and 2 after make 100049, the size the log line has to
  // name although the line itself stays below 4200 bytes.
  const std::string document =
      R"({"openUpdateAndroid":"1","webUrl":"u","notes":")" + std::string(100000, 'x') + R"("})";
  Configure(document);
  EXPECT_EQ(continued, 1);
  EXPECT_EQ(core::AppConst::WebUrl, "u");
  std::vector<std::string> logged;
  for (const auto& line : log->Lines())
    if (line.text.find("openUpdateAndroid") != std::string::npos) logged.push_back(line.text);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_LT(logged[0].size(), 4200u);
  EXPECT_THAT(logged[0],
              testing::HasSubstr("(" + std::to_string(document.size()) + " bytes in all)"));
}

TEST_F(RemoteConfigTest, ReleaseModeRemovesTheLogViewerBeforeTheContentCheck) {
  engine::Ref<engine::SceneObject> reporter(engine::SceneObject::Create("Reporter"));
  Configure(R"({"openUpdateAndroid":"1","webUrl":"u","mode":"Release"})");
  // One more frame, in case the removal takes effect only after the routine's own step.
  Frame();
  EXPECT_FALSE(reporter) << "the log viewer is gone";
  EXPECT_EQ(continued, 1);
}

TEST_F(RemoteConfigTest, OtherModesKeepTheLogViewer) {
  engine::SceneObject::Create("Reporter");
  for (const char* document : {R"({"openUpdateAndroid":"1","webUrl":"u"})",
                               R"({"openUpdateAndroid":"1","webUrl":"u","mode":"Debug"})"}) {
    continued = 0;
    Configure(document);
    Frame();
    EXPECT_NE(engine::World::Get().FindObject("Reporter"), nullptr) << document;
  }
}

}  // namespace
}  // namespace content_test

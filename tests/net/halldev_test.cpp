#include <httplib.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tools/halldev/command_line.h"
#include "tools/halldev/dev_certificates.h"
#include "tools/halldev/game_command.h"
#include "tools/halldev/reply_script.h"
#include "tools/halldev/update_command.h"
#include "tools/halldev/update_server.h"

namespace halldev {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Puts the steps under a single rule for command (1, 2), so callers must look them up with Find(1,
// 2). The argument has to be the text of a whole JSON array, since it is pasted in unquoted.
ReplyScript ScriptReplying(const std::string& steps) {
  return ReplyScript::Parse(
      R"({"replies": [{"on": {"main": 1, "sub": 2}, "steps": )" + steps + "}]}", "test");
}

TEST(ReplyScriptTest, BodiesArePackedTypedValues) {
  const auto script = ScriptReplying(R"([{"send": {"main": 3, "sub": 4, "body": [
      {"byte": 255}, {"bool": true}, {"short": -2}, {"ushort": 65535}, {"int": 258},
      {"uint": 4294967295}, {"float": 1.0}, {"long": -1}, {"double": 2.0},
      {"string": "牌", "len": 4}, {"bytes": "0a FF"}]}}])");
  const auto* steps = script.Find(1, 2);
  ASSERT_NE(steps, nullptr);
  ASSERT_EQ(steps->size(), 1u);
  const Step& send = (*steps)[0];
  EXPECT_EQ(send.kind, Step::Kind::kSend);
  EXPECT_EQ(send.mainCmd, 3);
  EXPECT_EQ(send.subCmd, 4);
  // Values lie end to end in little-endian order with no alignment padding, so the int starts at
  // offset 6. For example, short -2 is FE FF, int 258 (0x0102) is 02 01 00 00, and float 1.0
  // (0x3F800000) is 00 00 80 3F. The string takes two bytes, C5 C6 as in GBK rather than the three
  // of UTF-8, and is filled with zeros to its length of 4. The whole body is 40 bytes.
  const Bytes expected = {0xFF, 1,    0xFE, 0xFF, 0xFF, 0xFF, 2,    1,    0,    0,
                          0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0x80, 0x3F, 0xFF, 0xFF,
                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0,
                          0,    0,    0,    0x40, 0xC5, 0xC6, 0,    0,    0x0A, 0xFF};
  EXPECT_EQ(send.body, expected);
  // Both numbers must match: the same main command with another sub command finds no rule and
  // gives null.
  EXPECT_EQ(script.Find(1, 3), nullptr);
}

TEST(ReplyScriptTest, StepsAndFaults) {
  // The faults stand beside "send" in the same step object, and one step may carry several of them
  // at once.
  const auto script = ReplyScript::Parse(R"({"heartbeatMs": 100, "splitDelayMs": 5,
      "onAccept": [{"delayMs": 10}, {"garbage": "01 02"}, {"close": true}],
      "replies": [{"on": {"main": 1, "sub": 2}, "steps": [{"send": {"main": 1, "sub": 3},
          "splitAt": [9, 3], "badCheckCode": true, "packetSize": 9000, "cutAt": 5}]}]})",
                                         "test");
  EXPECT_EQ(script.heartbeatMs, 100);
  EXPECT_EQ(script.splitDelayMs, 5);
  ASSERT_EQ(script.onAccept.size(), 3u);
  EXPECT_EQ(script.onAccept[0].delayMs, 10);
  EXPECT_EQ(script.onAccept[1].body, (Bytes{1, 2}));
  EXPECT_EQ(script.onAccept[2].kind, Step::Kind::kClose);
  const PacketFaults& faults = script.Find(1, 2)->at(0).faults;
  // The script lists the cuts as 9, 3 and the parsed step holds them in ascending order.
  EXPECT_THAT(faults.splitAt, ElementsAre(3, 9));
  EXPECT_TRUE(faults.badCheckCode);
  // The size is kept as written although no packet that large is valid: it is a fault to inject,
  // so the parser must not hold it to the limit it sets for bodies.
  EXPECT_EQ(faults.packetSize, 9000);
  EXPECT_EQ(faults.cutAt, 5);
}

// An error gives its place as a path of field names and indexes from zero, so a rule without its
// sub command is reported at replies[0].on. Several cases sit just past a limit: 256 for a byte, a
// three-letter string in a field of 2, and a body of 8184 + 1 bytes. The number 14e5694 is too
// large for a double and must still come out as a ScriptError, because another exception type
// would escape the catch below.
TEST(ReplyScriptTest, MistakesAreNamedWithTheirPlace) {
  struct MistakeCase {
    std::string script;
    std::string message;
  } cases[] = {
      {"[", "not valid JSON"},
      {R"({"heartbeatMs": 14e5694})", "not valid JSON"},
      {R"({"reply": []})", "unknown field \"reply\""},
      {R"({"replies": [{"on": {"main": 1}, "steps": []}]})", "replies[0].on: missing \"sub\""},
      {R"({"replies": [{"on": {"main": 70000, "sub": 1}, "steps": []}]})",
       "replies[0].on.main: must be an integer from 0 to 65535"},
      {R"({"replies": [{"on": {"main": 1, "sub": 1}}]})", "missing \"steps\""},
      {R"({"onAccept": [{"wait": 1}]})", "onAccept[0]: must hold one of"},
      {R"({"onAccept": [{"send": {"main": 1, "sub": 1, "body": [{"int": 1, "byte": 2}]}}]})",
       "onAccept[0].send.body[0]: must hold exactly one typed value"},
      {R"({"onAccept": [{"send": {"main": 1, "sub": 1, "body": [{"word": 1}]}}]})",
       "unknown value type \"word\""},
      {R"({"onAccept": [{"send": {"main": 1, "sub": 1, "body": [{"byte": 256}]}}]})",
       "body[0]: must be an integer from 0 to 255"},
      {R"({"onAccept": [{"send": {"main": 1, "sub": 1, "body": [{"string": "abc", "len": 2}]}}]})",
       "more than its field of 2"},
      {R"({"onAccept": [{"send": {"main": 1, "sub": 1, "body": [{"string": "abc"}]}}]})",
       "needs its field length"},
      {R"({"onAccept": [{"send": {"main": 1, "sub": 1, "body": [{"bytes": "abc"}]}}]})",
       "hexadecimal byte pairs"},
      {R"({"onAccept": [{"send": {"main": 1, "sub": 1, "body": [{"string": "", "len": 8184},
           {"byte": 1}]}}]})",
       "a packet body has at most 8184"},
      {R"({"onAccept": [{"send": {"main": 1, "sub": 1}, "split": [1]}]})",
       "unknown field \"split\""},
      {R"({"onAccept": [{"close": false}]})", "onAccept[0].close: must be true"},
      {R"({"onAccept": [{"send": {"main": 1, "sub": 1, "cutAt": 3}}]})",
       "onAccept[0].send: \"cutAt\" goes beside \"send\" in the step, not inside it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    try {
      ReplyScript::Parse(c.script, "s.json");
      // Reached only when the parser throws nothing; without this line an accepted mistake would
      // pass unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const ScriptError& error) {
      // The second argument of Parse is only a label for messages, so no file s.json has to exist.
      EXPECT_THAT(error.what(), HasSubstr("reply script s.json: "));
      EXPECT_THAT(error.what(), HasSubstr(c.message));
    }
  }
}

TEST(ReplyScriptTest, LoadsFromAFile) {
  testing_support::TempDir dir;
  const auto path = dir.Write("replies.json", R"({"heartbeatMs": 7})");
  EXPECT_EQ(ReplyScript::LoadFile(path.string()).heartbeatMs, 7);
  // A file that cannot be opened raises the same exception type as a bad script, so callers need
  // one handler for both.
  EXPECT_THROW(ReplyScript::LoadFile((dir.path() / "missing.json").string()), ScriptError);
}

// The command line of the halldev executable, as its main runs it.
struct CommandLineCase {
  // The arguments after the program name, beginning with the subcommand.
  std::vector<std::string> args;
  // 0 for help, 2 when the command line itself is wrong, and 1 when it is well formed but the
  // command fails, as with a script that cannot be opened.
  int exitCode;
  std::string out;  // a fragment of standard output
  std::string err;  // a fragment of standard error
};

TEST(HalldevCommandLineTest, HelpAndOneLineErrors) {
  const CommandLineCase cases[] = {
      {{"--help"}, 0, "game SCRIPT [--port N] [--host H] [--profile PATH]", ""},
      {{"game", "--help"}, 0, "usage: halldev game SCRIPT", ""},
      {{}, 2, "", "halldev: no subcommand given"},
      {{"serve"}, 2, "", "halldev: unknown subcommand 'serve'"},
      {{"game", "s.json", "--bogus", "1"}, 2, "", "halldev game: unknown option '--bogus'"},
      {{"game", "s.json", "--port"}, 2, "", "option '--port' needs a value"},
      {{"game", "s.json", "--port", "http"}, 2, "", "--port needs a number from 0 to 65535"},
      {{"game", "s.json", "--port", "70000"}, 2, "", "--port needs a number from 0 to 65535"},
      {{"game"}, 2, "", "halldev game: needs exactly one SCRIPT"},
      {{"game", "/nonexistent/s.json"}, 1, "", "the file cannot be opened"},
      {{"game", "s.json", "--host", ""}, 2, "", "option '--host' has an empty value"},
      {{"game", "s.json", "--profile", ""}, 2, "", "option '--profile' has an empty value"},
      {{"game", ""}, 2, "", "halldev game: an argument is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::ostringstream out, err;
    EXPECT_EQ(RunSubcommands("halldev", {GameSubcommand()}, c.args, out, err), c.exitCode);
    EXPECT_THAT(out.str(), HasSubstr(c.out));
    EXPECT_THAT(err.str(), HasSubstr(c.err));
    const std::string errors = err.str();
    // Errors must take exactly one line, so a usage text printed after the message would fail
    // here.
    if (c.exitCode != 0) {
      EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1);
    }
  }
}

TEST(HalldevCommandLineTest, RefusedProfileStopsTheServerFromStarting) {
  testing_support::TempDir dir;
  // An empty object is a valid script, as all its fields are optional, which leaves the profile as
  // the only thing to refuse. The exit code is 1, not 2, because the arguments themselves are in
  // order.
  const auto script = dir.Write("s.json", "{}");
  const auto profile = dir.Write("p.json", R"({"packetKey": 1})");
  std::ostringstream out, err;
  EXPECT_EQ(RunSubcommands("halldev", {GameSubcommand()},
                           {"game", script.string(), "--profile", profile.string()}, out, err),
            1);
  EXPECT_THAT(err.str(), HasSubstr("protocol profile " + profile.string() + " refused"));
}

// Each pass destroys the server as soon as it is constructed. The outcome depends on how far its
// thread has come by then, so many passes are made to meet the early moments. Nothing is asserted:
// a failure shows as a test that never ends.
TEST(UpdateServerTest, StopsWhenDestroyedRightAfterItStarted) {
  testing_support::TempDir dir;
  // Before its loop ran, stopping the server did nothing and its destruction waited for ever.
  for (int i = 0; i < 200; ++i) UpdateServer server(dir.path(), {});
}

TEST(UpdateServerTest, ServesOnlyWhatLiesInsideItsTree) {
  namespace fs = std::filesystem;
  testing_support::TempDir dir;
  // The files come first because the links below are placed in folders that writing this one
  // creates.
  dir.Write("tree/Android/Lobby/Lobby.txt", "inside");
  dir.Write("secret.txt", "outside");
  fs::create_symlink(dir.path() / "tree/Android/Lobby/Lobby.txt",
                     dir.path() / "tree/Android/same.txt");
  fs::create_symlink(dir.path() / "secret.txt", dir.path() / "tree/Android/Lobby/leak.txt");
  // This link leads to the parent of the served tree, so /Android/up/secret.txt names a real file
  // whose path looks as if it were inside. Access is decided by where a path ends up, not by
  // whether it holds a link: same.txt is a link too and is served.
  fs::create_directory_symlink(dir.path(), dir.path() / "tree/Android/up");
  UpdateServer server(dir.path() / "tree", {});
  httplib::Client client("127.0.0.1", server.Port());
  const struct {
    const char* path;
    int status;
    const char* body;
  } cases[] = {
      {"/Android/Lobby/Lobby.txt", 200, "inside"},
      {"/Android/same.txt", 200, "inside"},  // a link that stays inside the tree
      {"/Android/Lobby/leak.txt", 404, ""},  // a file link out of the tree
      {"/Android/up/secret.txt", 404, ""},   // a folder link out of the tree
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto response = client.Get(c.path);
    // A request that got no answer yields an empty result, so the test must stop here before the
    // lines below dereference it.
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, c.status);
    if (c.status == 200) {
      EXPECT_EQ(response->body, c.body);
    }
    // Checked for refusals as well, so a 404 may not carry the file's content in its body.
    EXPECT_THAT(response->body, ::testing::Not(HasSubstr("outside")));
  }
}

// With TLS the server answers only clients that trust the development authority written beside
// its certificate; the authority's key is not among the files.
TEST(UpdateServerTest, ServesTlsSignedByItsDevelopmentAuthority) {
  testing_support::TempDir dir;
  dir.Write("tree/Android/Lobby/Lobby.txt", "inside");
  const DevelopmentTls tls = WriteDevelopmentTls(dir.path() / "tls", "127.0.0.1");
  UpdateServer::Options options;
  options.tls = UpdateServer::ServerCertificate{tls.certificate, tls.key};
  UpdateServer server(dir.path() / "tree", options);
  EXPECT_EQ(server.BaseUrl(), "https://127.0.0.1:" + std::to_string(server.Port()));

  httplib::SSLClient trusting("127.0.0.1", server.Port());
  trusting.set_ca_cert_path(tls.authority.c_str());
  trusting.enable_server_certificate_verification(true);
  const auto file = trusting.Get("/Android/Lobby/Lobby.txt");
  ASSERT_TRUE(file) << httplib::to_string(file.error());
  EXPECT_EQ(file->body, "inside");
  const auto echo = trusting.Post("/echo", "player=demo", "application/x-www-form-urlencoded");
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->body, "player=demo");

  httplib::SSLClient untrusting("127.0.0.1", server.Port());
  untrusting.set_ca_cert_path(tls.certificate.c_str());  // not an authority
  untrusting.enable_server_certificate_verification(true);
  EXPECT_FALSE(untrusting.Get("/Android/Lobby/Lobby.txt"));

  std::set<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "tls"))
    written.insert(entry.path().filename().string());
  EXPECT_EQ(written,
            (std::set<std::string>{"halldev-ca.pem", "halldev-server.key", "halldev-server.pem"}));
}

TEST(HalldevCommandLineTest, TlsNeedsAWritableFolder) {
  testing_support::TempDir dir;
  dir.Write("tree/x.txt", "x");
  dir.Write("file", "not a folder");
  std::ostringstream out, err;
  EXPECT_EQ(RunSubcommands("halldev", {UpdateSubcommand()},
                           {"update", (dir.path() / "tree").string(), "--tls",
                            (dir.path() / "file" / "tls").string()},
                           out, err),
            1);
  EXPECT_THAT(err.str(), HasSubstr("file"));
}

}  // namespace
}  // namespace halldev

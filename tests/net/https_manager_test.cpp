// HTTPSManager against real TLS servers on loopback: a trusted server whose certificate comes
// from an authority the test makes and adds to the trusted ones, untrusted, expired and
// wrongly named certificates, a server that stalls, and a plain HTTP server as the proxy.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/facade.h"
#include "core/loom.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/web/http_exchange.h"
#include "engine/web/web_trust.h"
#include "engine/world.h"
#include "net/https_manager.h"
#include "tests/net/https_fixture.h"
#include "tests/scripting/lua_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using engine::LogLevel;
using net::HTTPSManager;
using net_test::LoopbackServer;
using testing::HasSubstr;

// The tests look up no name but localhost: this one fails on this machine itself, before any
// name server is asked.
constexpr const char* kUnresolvable = "backend.example";

// What the trusted server saw of the last request.
struct Seen {
  // A header the request did not carry is kept as an empty string, so comparing with "" checks
  // that it was not sent. `length` is the text of Content-Length, not a number.
  std::string method, path, body, content_type, accept, expect, cookie, length;
};

// Puts the mark FF FE first and then each code unit with its low byte first: U+4F60 becomes 60 4F.
// A character outside the basic plane is already two units in `text` and comes out as four bytes.
std::string Utf16LeWithMark(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

class HttpsManagerTest : public scripting_test::LuaFixture {
 public:
  HttpsManagerTest()
      : trusted(authority.Issue(), temp.path(), "trusted"),
        self_signed(halldev::DevelopmentAuthority::SelfSigned(), temp.path(), "self-signed"),
        expired(authority.Issue({.valid_from = -48h, .valid_until = -24h}), temp.path(), "expired"),
        wrong_host(authority.Issue({.names = {"other.example"}}), temp.path(), "wrong-host") {
    authority.authority().Write(temp.path(), "authority");
    engine::WebTrust::AddCertificateAuthorities(temp.path() / "authority.pem");
    HTTPSManager::settings() = {};

    auto* host = engine::SceneObject::Create("GameManager");
    engine::World::Get().KeepAlive(host);
    auto& facade = core::AppFacade::Instance();
    facade.AddManager<core::Loom>("Loom");
    https = facade.AddManager<HTTPSManager>("HTTPSManager");

    Routes(trusted.routes());
    for (LoopbackServer* other : {&self_signed, &expired, &wrong_host}) Routes(other->routes());
    proxy.routes().Post(".*", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content("proxied " + request.path + " " + request.body, "text/plain");
    });
    for (LoopbackServer* server : {&trusted, &self_signed, &expired, &wrong_host, &proxy}) {
      // The manager keeps connections open for the next request; the servers close each one
      // after its answer so that they stop at once at the end of the test.
      server->routes().set_keep_alive_max_count(1);
      server->Start();
    }
  }
  // The manager and its requests go before the servers do.
  ~HttpsManagerTest() override { engine::World::Get().Shutdown(); }

  void Routes(httplib::Server& server) {
    // Each handler that takes `record` holds its own copy, which is needed because the handlers
    // outlive this method. The copies share the fixture through `this`.
    auto record = [this](const httplib::Request& request) {
      // Handlers run on server threads while the test reads through LastSeen, so both sides take
      // the lock.
      std::lock_guard lock(mutex);
      seen = {request.method,
              request.path,
              request.body,
              request.get_header_value("Content-Type"),
              request.get_header_value("Accept"),
              request.get_header_value("Expect"),
              request.get_header_value("Cookie"),
              request.get_header_value("Content-Length")};
    };
    server.Post("/echo", [record](const httplib::Request& request, httplib::Response& response) {
      // Recording precedes the answer, so a client that has its response can rely on LastSeen
      // describing that request.
      record(request);
      response.set_content("got:" + request.body, "text/plain");
    });
    server.Get("/echo", [record](const httplib::Request& request, httplib::Response& response) {
      record(request);
      response.set_content("got:" + request.body, "text/plain");
    });
    auto text = [](const httplib::Request&, httplib::Response& response) {
      response.set_content("你好, 牌桌 ♠", "text/plain; charset=utf-8");
    };
    server.Get("/text", text);
    server.Post("/text", text);
    auto utf16 = [](const httplib::Request&, httplib::Response& response) {
      // The content type names no charset, so the mark at the start of the body is the only hint
      // of its encoding.
      response.set_content(Utf16LeWithMark(u"你好"), "text/plain");
    };
    server.Get("/utf16", utf16);
    server.Post("/utf16", utf16);
    auto missing = [](const httplib::Request&, httplib::Response& response) {
      response.status = 404;
      response.set_content("not here", "text/plain");
    };
    server.Get("/missing", missing);
    server.Post("/missing", missing);
    auto to_ftp = [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("ftp://127.0.0.1/file.txt");
    };
    server.Get("/to-ftp", to_ftp);
    server.Post("/to-ftp", to_ftp);
    // The location is relative, so the client has to resolve it against the server it just asked.
    server.Get("/to-text", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/text");
    });
    // Path=/ makes the cookie apply to every path of this server, /echo included. A client that
    // kept cookies between requests would send it there.
    server.Get("/set-cookie", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("Set-Cookie", "session=abc; Path=/");
      response.set_content("cookie set", "text/plain");
    });
    // 1 GiB, announced or not: the client must give up long before the end.
    auto huge = [](bool announced) {
      // Returns a handler rather than being one, so the same body can be served with a known
      // length or in chunks without one.
      return [announced](const httplib::Request&, httplib::Response& response) {
        constexpr std::size_t kSize = std::size_t(1) << 30;
        // The provider is called after the handler has returned, so the lambdas share ownership of
        // the chunk. The same 64 KiB are sent up to 16384 times, which makes exactly 1 GiB without
        // ever holding it in memory.
        auto chunk = std::make_shared<std::string>(64 * 1024, 'x');
        auto provide = [chunk](std::size_t offset, httplib::DataSink& sink) {
          // False stops the transfer, either at the end or when the write fails because the client
          // has hung up. The latter is the expected case here.
          return offset < kSize && sink.write(chunk->data(), chunk->size());
        };
        if (announced) {
          // The size goes out as Content-Length, so a client can refuse the body from the headers
          // alone.
          response.set_content_provider(
              kSize, "text/plain",
              [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                return provide(offset, sink);
              });
        } else {
          // The count lives behind a shared pointer because a lambda that is not mutable cannot
          // change what it captured by value, and copies of the provider must go on from the same
          // count.
          auto sent = std::make_shared<std::size_t>(0);
          response.set_chunked_content_provider(
              "text/plain", [provide, sent, chunk](std::size_t, httplib::DataSink& sink) {
                const bool more = provide(*sent, sink);
                *sent += chunk->size();
                // Without a length only `done` marks the end of the body. It is called right after
                // the last chunk, when `sent` equals kSize.
                if (*sent >= kSize) sink.done();
                return more;
              });
        }
      };
    };
    server.Get("/huge", huge(true));
    server.Post("/huge", huge(true));
    server.Get("/huge-chunked", huge(false));
    auto stall = [this](const httplib::Request&, httplib::Response& response) {
      // The handler waits on the trusted server, whose destructor sets the release flag before it
      // joins its thread. Until then no answer is sent, so "too late" cannot arrive during a test
      // body.
      stalling.Stall();
      response.set_content("too late", "text/plain");
    };
    server.Get("/stall", stall);
    server.Post("/stall", stall);
  }

  std::string Url(const std::string& path) const { return trusted.Url("https", path); }
  // Returns a copy made under the lock, so the caller can compare its fields while servers go on
  // handling requests.
  Seen LastSeen() {
    std::lock_guard lock(mutex);
    return seen;
  }
  // A loopback port nothing listens on.
  static int ClosedPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which asks the system for a free one. getsockname
    // then tells which it was, and since the socket never listens, a connection to that port is
    // refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(probe);
    return ntohs(address.sin_port);
  }

  // Receives the response texts; records the frame each one arrived in.
  HTTPSManager::ResponseFunc Receiver() {
    // `responses` has no lock, so this relies on the manager calling the function on the thread
    // that steps the frames. The function also holds `this` and must not be called after the
    // fixture is gone.
    return [this](const std::string& text) {
      responses.push_back(text);
      response_frames.push_back(engine::World::Get().clock().frame_count());
    };
  }
  // Steps frames until n responses arrived, or until a real-time bound.
  bool FramesUntilResponses(std::size_t n) {
    // The bound is in real time because the requests run over real sockets and do not advance with
    // the frames. It only limits how long a failing test hangs.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Returns at once when enough responses are already there. It does not wait for surplus ones,
    // so a test that forbids them has to step further frames itself.
    while (responses.size() < n) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frame();
      // Gives the workers and servers time to run instead of spinning through frames.
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  // Steps frames until the log holds `fragment`.
  bool FramesUntilLogged(const std::string& fragment) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // The capture covers the whole test, so a fragment logged by an earlier call satisfies this
    // without a single frame. Pick text that only the awaited event logs.
    while (!log->Contains(fragment)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frame();
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  // Members are built in this order and destroyed in reverse: the folder and the authority come
  // before the servers, whose certificates need both, and the folder is removed last.
  testing_support::TempDir temp;
  halldev::DevelopmentAuthority authority{"test authority"};
  LoopbackServer trusted, self_signed, expired, wrong_host, proxy;
  // The server whose Stall the /stall handlers wait on. The reference must be declared after
  // `trusted`.
  LoopbackServer& stalling = trusted;
  engine::ScopedLogCapture log;
  // Comes from the facade and is not deleted here. It must not be used once the manager has been
  // removed from the facade.
  HTTPSManager* https = nullptr;
  // Guards `seen` only; the response lists belong to the test's thread.
  std::mutex mutex;
  Seen seen;
  std::vector<std::string> responses;
  std::vector<std::int64_t> response_frames;
};

TEST_F(HttpsManagerTest, HttpsPostSendsAFormAndHandsTheResponseToTheFunction) {
  Run("LuaHelper.GetHTTPSManager():HttpsPost('" + Url("/echo") +
      "', 'a=1&b=%E4', function(text) answer = text end)");
  // No frame is stepped before this check, so HttpsPost must have called the function before it
  // returned. The %E4 has to come back as typed: the data is sent as given, 9 bytes long, and not
  // encoded again.
  EXPECT_EQ(Eval<std::string>("answer"), "got:a=1&b=%E4");
  const Seen request = LastSeen();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.content_type, "application/x-www-form-urlencoded");
  EXPECT_EQ(request.accept, "text/html, application/xhtml+xml, *");
  EXPECT_EQ(request.length, "9");
}

TEST_F(HttpsManagerTest, AnEmptyPostSendsALengthOfZeroAndStillCallsTheFunction) {
  https->HttpsPost(Url("/echo"), "", Receiver());
  EXPECT_THAT(responses, testing::ElementsAre("got:"));
  EXPECT_EQ(LastSeen().length, "0");

  // Commit only queues the function, so unlike the call above it needs frames before the second
  // response is there.
  https->Commit(Url("/echo"), "", Receiver(), std::nullopt);
  ASSERT_TRUE(FramesUntilResponses(2));
  EXPECT_EQ(responses[1], "got:");
  EXPECT_EQ(LastSeen().length, "0");
}

TEST_F(HttpsManagerTest, NonAsciiUtf8TextReachesTheFunctionUnchanged) {
  Run("LuaHelper.GetHTTPSManager():HTTPSGet('" + Url("/text") +
      "', function(text) answer = text end)");
  EXPECT_EQ(Eval<std::string>("answer"), "你好, 牌桌 ♠");
  // The posted text is raw UTF-8 that is not percent-encoded, and it must be accepted. /text
  // ignores it and gives the same answer as to the GET.
  https->HttpsPost(Url("/text"), "名字=张三", Receiver());
  EXPECT_THAT(responses, testing::ElementsAre("你好, 牌桌 ♠"));
}

TEST_F(HttpsManagerTest, ABodyWithAUtf16ByteOrderMarkIsDecoded) {
  https->HTTPSGet(Url("/utf16"), Receiver());
  https->Commit(Url("/utf16"), "", Receiver(), std::nullopt);
  // HTTPSGet has already delivered its text by now; this frame delivers the one Commit queued.
  // Neither may keep the mark as a leading character.
  Frame();
  EXPECT_THAT(responses, testing::ElementsAre("你好", "你好"));
}

TEST_F(HttpsManagerTest, RedirectsAreFollowedAndEachRequestStartsWithoutCookies) {
  https->HTTPSGet(Url("/to-text"), Receiver());
  EXPECT_THAT(responses, testing::ElementsAre("你好, 牌桌 ♠"));
  // The first request is offered a cookie, and the second goes to a path that cookie covers. Only
  // the second is recorded, so LastSeen shows whether it was sent along.
  https->HTTPSGet(Url("/set-cookie"), Receiver());
  https->HTTPSGet(Url("/echo"), Receiver());
  EXPECT_EQ(LastSeen().cookie, "") << "a cookie of an earlier request was sent again";
}

TEST_F(HttpsManagerTest, CommitLogsTheResponseAndCallsTheFunctionOnTheNextFrame) {
  https->Commit(Url("/echo"), "x=1", Receiver(), std::nullopt);
  EXPECT_TRUE(responses.empty()) << "func is queued, not called inside Commit";
  // The log line is written inside Commit, before the frame that runs the function.
  EXPECT_TRUE(log->Contains(LogLevel::Info, "responseFromServer:got:x=1"));
  Frame();
  EXPECT_THAT(responses, testing::ElementsAre("got:x=1"));
  const Seen request = LastSeen();
  EXPECT_EQ(request.content_type, "application/x-www-form-urlencoded");
  EXPECT_EQ(request.expect, "") << "the body goes without waiting for 100-continue";
}

TEST_F(HttpsManagerTest, CommitGoesThroughTheProxyWhenOneIsGiven) {
  // Nothing listens at the target, so an answer can only have come from the proxy. The scheme is
  // plain http because for https a client asks a proxy for a tunnel with CONNECT instead of
  // handing it the request.
  const std::string behind = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/via-proxy";
  https->Commit(behind, "q=1", Receiver(), proxy.Url("http", ""));
  Frame();
  EXPECT_THAT(responses, testing::ElementsAre("proxied " + behind + " q=1"));
}

// Commit's network failures: the status name after the fixed prefix, and no call of func.
struct CommitFailure {
  // Becomes part of the test's name, so only letters, digits and underscores will do.
  const char* name;
  // A function and not a string, because the parameters are made before a fixture exists and the
  // servers' ports are known only once it has started them.
  std::function<std::string(HttpsManagerTest&)> url;
  // Left null when the case uses no proxy.
  std::function<std::optional<std::string>(HttpsManagerTest&)> proxy;
  const char* status;
};

class CommitFailureTest : public HttpsManagerTest,
                          public testing::WithParamInterface<CommitFailure> {};

TEST_P(CommitFailureTest, LogsTheStatusNameAndNeverCallsTheFunction) {
  const CommitFailure& failure = GetParam();
  // Only the stalled server waits for the time-out; the others fail long before the default.
  if (std::string(failure.status) == "Timeout") HTTPSManager::settings().commit_timeout_ms = 300;
  // An empty std::function counts as false, so a null `proxy` becomes nullopt and is never called.
  const auto proxy_of = failure.proxy ? failure.proxy(*this) : std::nullopt;
  https->Commit(failure.url(*this), "a=1", Receiver(), proxy_of);
  EXPECT_TRUE(log->Contains(LogLevel::Error, HTTPSManager::kCommitFailurePrefix + failure.status))
      << "logged instead:\n"
      << [&] {
           std::string all;
           for (const auto& line : log->Lines()) all += line.text + "\n";
           return all;
         }();
  // A function queued by mistake would run on a later frame, so an empty list right after Commit
  // would prove nothing. A few frames give it the chance to show up.
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_TRUE(responses.empty());
}

std::string OnTrusted(HttpsManagerTest& t, const std::string& path) {
  return "https://127.0.0.1:" + std::to_string(t.trusted.port()) + path;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CommitFailureTest,
    testing::Values(
        CommitFailure{
            "UnresolvableHost",
            [](HttpsManagerTest&) { return std::string("https://") + kUnresolvable + "/a"; },
            nullptr, "NameResolutionFailure"},
        CommitFailure{
            "UnresolvableProxy", [](HttpsManagerTest& t) { return OnTrusted(t, "/echo"); },
            [](HttpsManagerTest&) {
              return std::optional<std::string>(std::string("http://") + kUnresolvable + ":3128");
            },
            "ProxyNameResolutionFailure"},
        CommitFailure{"NothingListening",
                      [](HttpsManagerTest&) {
                        return "https://127.0.0.1:" +
                               std::to_string(HttpsManagerTest::ClosedPort()) + "/";
                      },
                      nullptr, "ConnectFailure"},
        CommitFailure{"StalledServer", [](HttpsManagerTest& t) { return OnTrusted(t, "/stall"); },
                      nullptr, "Timeout"},
        CommitFailure{"SelfSigned",
                      [](HttpsManagerTest& t) { return t.self_signed.Url("https", "/echo"); },
                      nullptr, "TrustFailure"},
        CommitFailure{"Expired",
                      [](HttpsManagerTest& t) { return t.expired.Url("https", "/echo"); }, nullptr,
                      "TrustFailure"},
        CommitFailure{"WrongHostName",
                      [](HttpsManagerTest& t) { return t.wrong_host.Url("https", "/echo"); },
                      nullptr, "TrustFailure"},
        CommitFailure{"PlainServerForTls",
                      [](HttpsManagerTest& t) { return t.proxy.Url("https", "/echo"); }, nullptr,
                      "SecureChannelFailure"},
        CommitFailure{"ErrorStatus", [](HttpsManagerTest& t) { return OnTrusted(t, "/missing"); },
                      nullptr, "ProtocolError"},
        CommitFailure{"RedirectToFtp", [](HttpsManagerTest& t) { return OnTrusted(t, "/to-ftp"); },
                      nullptr, "ProtocolError"},
        CommitFailure{"HugeResponse", [](HttpsManagerTest& t) { return OnTrusted(t, "/huge"); },
                      nullptr, "MessageLengthLimitExceeded"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same certificate failures through the other operations, as the scripts see them.
class CertificateFailureTest : public HttpsManagerTest,
                               public testing::WithParamInterface<const char*> {
 protected:
  // Picks the server by the test's parameter. Any value other than the first two means the wrongly
  // named certificate.
  std::string BadUrl(const std::string& path) {
    const std::string which = GetParam();
    LoopbackServer& server = which == "self-signed" ? self_signed
                             : which == "expired"   ? expired
                                                    : wrong_host;
    return server.Url("https", path);
  }
};

TEST_P(CertificateFailureTest, HttpsPostRaisesAndHttpsGetLogs) {
  const std::string error = ErrorOf("LuaHelper.GetHTTPSManager():HttpsPost('" + BadUrl("/echo") +
                                    "', 'a=1', function(text) answer = text end)");
  EXPECT_THAT(error, HasSubstr("TrustFailure"));
  Run("LuaHelper.GetHTTPSManager():HTTPSGet('" + BadUrl("/text") +
      "', function(text) answer = text end)");
  EXPECT_TRUE(log->Contains(LogLevel::Error, "TrustFailure"));
  // Covers both calls: the global is set only by their functions, so it stays nil if neither ran.
  EXPECT_TRUE(Eval<bool>("answer == nil"));
}

INSTANTIATE_TEST_SUITE_P(Certificates, CertificateFailureTest,
                         testing::Values("self-signed", "expired", "wrong-host"),
                         [](const auto& info) {
                           // GoogleTest allows no hyphens in test names, so "self-signed" becomes
                           // "selfsigned".
                           std::string name = info.param;
                           std::erase(name, '-');
                           return name;
                         });

// The host in the URL is checked against the names in the certificate, so both spellings must be
// in the one that Issue makes by default. Either missing would end in a trust failure and leave
// fewer than two responses.
TEST_F(HttpsManagerTest, TheCertificateIsValidForLocalhostAndTheIpv4Address) {
  https->HTTPSGet("https://localhost:" + std::to_string(trusted.port()) + "/text", Receiver());
  https->HTTPSGet(Url("/text"), Receiver());
  EXPECT_EQ(responses.size(), 2u);
}

// Locations and post data the operations refuse before anything is sent.
struct BadInput {
  // Each case has one fault, either the location or the data. An empty `url` stands for the
  // trusted server's /echo, whose port is not known when the cases are made.
  const char* name;
  std::string url;
  std::string data;
};

class BadInputTest : public HttpsManagerTest, public testing::WithParamInterface<BadInput> {};

TEST_P(BadInputTest, HttpsPostAndCommitRaiseAndHttpsGetLogs) {
  const BadInput& input = GetParam();
  const std::string url = input.url.empty() ? Url("/echo") : input.url;
  EXPECT_THROW(https->HttpsPost(url, input.data, Receiver()), net::HttpsError);
  EXPECT_THROW(https->Commit(url, input.data, Receiver(), std::nullopt), net::HttpsError);
  // HTTPSGet takes no post data, so only the cases with a bad location apply to it.
  if (input.data.empty()) {
    https->HTTPSGet(url, Receiver());
    EXPECT_TRUE(log->Contains(LogLevel::Error, "HTTPSGet failed"));
  }
  // The asynchronous call does not raise for the same input; its refusal shows up only in the log.
  https->HttpsPostAsyn(url, input.data, Receiver());
  EXPECT_TRUE(FramesUntilLogged("HttpsPostAsyn: "));
  Frame();
  EXPECT_TRUE(responses.empty());
}

// The last two cases are not valid UTF-8: the byte FF never occurs in it, and E4 opens a sequence
// of three bytes of which only two are there.
INSTANTIATE_TEST_SUITE_P(Refused, BadInputTest,
                         testing::Values(BadInput{"FileLocation", "file:///etc/hostname", ""},
                                         BadInput{"FtpLocation", "ftp://127.0.0.1/a.txt", ""},
                                         BadInput{"Garbage", "not a location at all", ""},
                                         BadInput{"NoLocation", "", "\xff\xfe not UTF-8"},
                                         BadInput{"CutSequence", "", "a=\xE4\xBD"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpsManagerTest, AHugeResponseFailsEveryOperationAtTheLimit) {
  // 1 MiB, a 1024th of what the server offers, so the limit is met early in the body.
  HTTPSManager::settings().max_response_bytes = 1 << 20;
  EXPECT_THAT([&] { https->HttpsPost(Url("/huge"), "", Receiver()); },
              testing::ThrowsMessage<net::HttpsError>(HasSubstr("MessageLengthLimitExceeded")));
  // No length is announced here, so the limit can only be noticed by counting the bytes as they
  // arrive.
  https->HTTPSGet(Url("/huge-chunked"), Receiver());
  EXPECT_TRUE(log->Contains(LogLevel::Error, "MessageLengthLimitExceeded"));
  EXPECT_TRUE(responses.empty());
}

TEST_F(HttpsManagerTest, ErrorStatusesAndRedirectsToOtherSchemesFail) {
  EXPECT_THAT([&] { https->HttpsPost(Url("/missing"), "", Receiver()); },
              testing::ThrowsMessage<net::HttpsError>(HasSubstr("ProtocolError")));
  https->HTTPSGet(Url("/to-ftp"), Receiver());
  EXPECT_TRUE(log->Contains(LogLevel::Error, "ProtocolError"));
  EXPECT_TRUE(responses.empty()) << "the body of an error status never reaches func";
}

TEST_F(HttpsManagerTest, AnErrorInTheFunctionReachesHttpsPostsCallerAndIsLoggedByHttpsGet) {
  const std::string error = ErrorOf("LuaHelper.GetHTTPSManager():HttpsPost('" + Url("/echo") +
                                    "', 'a=1', function(text) error('bad answer ' .. text) end)");
  // The function runs inside HttpsPost, so its error passes through that call to the script that
  // made it. HTTPSGet below catches the same kind of error and logs it.
  EXPECT_THAT(error, HasSubstr("bad answer got:a=1"));
  Run("LuaHelper.GetHTTPSManager():HTTPSGet('" + Url("/text") +
      "', function(text) error('cannot use it') end)");
  EXPECT_TRUE(log->Contains(LogLevel::Error, "cannot use it"));
}

TEST_F(HttpsManagerTest, HttpsPostAsynCallsTheFunctionInALaterFrame) {
  Run("answers = {}; LuaHelper.GetHTTPSManager():HttpsPostAsyn('" + Url("/echo") +
      "', 'n=1', function(text) answers[#answers + 1] = text end)");
  EXPECT_EQ(Eval<int>("#answers"), 0) << "never inside the call";
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // FramesUntilResponses does not help here, since the answers go into a Lua table and not into
  // `responses`.
  while (Eval<int>("#answers") == 0 && std::chrono::steady_clock::now() < deadline) {
    Frame();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(Eval<std::string>("answers[1]"), "got:n=1");
  EXPECT_TRUE(log->Contains(LogLevel::Info, "responseFromServer:got:n=1"));
  EXPECT_TRUE(log->Contains(LogLevel::Info, "dlgt:"));
  EXPECT_TRUE(log->Contains(LogLevel::Info, "ar:"));
}

TEST_F(HttpsManagerTest, ConcurrentAsynchronousRequestsAllArriveOnTheMainThread) {
  const auto main_thread = std::this_thread::get_id();
  std::vector<std::thread::id> threads;
  constexpr int kRequests = 12;
  for (int i = 0; i < kRequests; ++i)
    https->HttpsPostAsyn(Url("/echo"), "n=" + std::to_string(i), [&](const std::string& text) {
      responses.push_back(text);
      threads.push_back(std::this_thread::get_id());
    });
  ASSERT_TRUE(FramesUntilResponses(kRequests));
  // The requests overlap and may finish in any order, so both lists are sorted before they are
  // compared. The order is that of text, with "got:n=10" before "got:n=2", which is why `expected`
  // is sorted too.
  std::sort(responses.begin(), responses.end());
  std::vector<std::string> expected;
  for (int i = 0; i < kRequests; ++i) expected.push_back("got:n=" + std::to_string(i));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(responses, expected);
  EXPECT_THAT(threads, testing::Each(main_thread));
}

TEST_F(HttpsManagerTest, AnAsynchronousNetworkFailureIsLoggedWithItsStatus) {
  https->HttpsPostAsyn(self_signed.Url("https", "/echo"), "a=1", Receiver());
  EXPECT_TRUE(FramesUntilLogged(HTTPSManager::kCommitFailurePrefix + "TrustFailure"));
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_TRUE(responses.empty());
}

TEST_F(HttpsManagerTest, DestroyingTheManagerAbandonsRequestsStillRunning) {
  https->HttpsPostAsyn(Url("/stall"), "a=1", Receiver());
  Frame();  // the request starts on a worker
  // Leaves the worker time to connect and reach the stalled handler, so the manager is removed in
  // the middle of a request.
  std::this_thread::sleep_for(50ms);
  const auto started = std::chrono::steady_clock::now();
  core::AppFacade::Instance().RemoveManager("HTTPSManager");
  Frame();
  // The handler stays blocked until the fixture goes, so a removal that waited for the answer
  // would not get one. The frame before this check would run a function that was still queued.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_TRUE(responses.empty());
}

TEST_F(HttpsManagerTest, CheckValidationResultPassesOnlyACertificateWithoutProblems) {
  // The argument is a set of bits: 1, 2 and 4 are tried alone, then combined as 6 (2 and 4) and 7
  // (all three). One set bit is enough to refuse.
  for (unsigned errors : {1u, 2u, 4u, 6u, 7u})
    EXPECT_FALSE(HTTPSManager::CheckValidationResult(errors));
  EXPECT_TRUE(HTTPSManager::CheckValidationResult(0));
  // From Lua the call takes four arguments and only the last one, the error bits, decides here.
  EXPECT_TRUE(Eval<bool>("LuaHelper.GetHTTPSManager():CheckValidationResult(nil, nil, nil, 0)"));
  EXPECT_FALSE(Eval<bool>("LuaHelper.GetHTTPSManager():CheckValidationResult(nil, nil, nil, 4)"));
}

}  // namespace

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <zip.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "engine/bundle/content_hash.h"
#include "engine/component.h"
#include "engine/loop.h"
#include "engine/scene_object.h"
#include "engine/web/web_request.h"
#include "engine/world.h"
#include "tests/support/content_server.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using engine::WebRequest;
using engine::WebRequestOptions;
using testing::HasSubstr;
using testing_support::ContentServer;
using testing_support::ReadFile;
using Fault = ContentServer::Fault;

// The bytes repeat every 253 positions, a length that does not divide the usual power-of-two
// buffer sizes, so a lost, doubled or swapped block changes the result. For example, i = 8 gives
// 248 and i = 9 gives 279 % 253 = 26. Zero bytes occur too, so a body cut at the first zero would
// be noticed.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 % 253);
  return bytes;
}

// Waits on this thread until the request is done (the main thread's way is a routine).
void Wait(const std::shared_ptr<WebRequest>& request, double seconds = 20) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!request->done()) {
    // A failed assertion leaves only this function, not the test that called it. Callers therefore
    // still reach their clean-up, such as stopping a server thread.
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << request->location() << " hangs";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Writes a zip archive with the given entries.
void WriteArchive(const fs::path& path,
                  const std::vector<std::pair<std::string, std::string>>& entries) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const auto& [name, bytes] : entries) {
    // The final 0 tells libzip not to take over the buffer. It reads the bytes only in zip_close,
    // so the entries must stay alive and unchanged until then.
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    // On success the archive owns the source, so it is not freed here.
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
  }
  // The file is written at this point, and write errors show up here rather than in the calls
  // above.
  ASSERT_EQ(zip_close(archive), 0);
}

// Fixture with a temporary folder and a server that serves its "www" subfolder, so
// temp.Write("www/a.txt", ...) appears at Url("/a.txt"). The members are public because the
// failure cases arrange their faults from lambdas outside the class.
class WebRequestTest : public testing::Test {
 public:
  WebRequestTest() : server(temp.path() / "www") {}
  std::string Url(const std::string& path) const { return server.base_url() + path; }

  // The folder is declared before the server because the server's root is built from it. It also
  // outlives the server, which is destroyed first.
  testing_support::TempDir temp;
  ContentServer server;
};

// The query "?v=1" must not keep the server from finding the file. The last progress notice has to
// report the full 307200 bytes, and no notice may report fewer than the one before it.
TEST_F(WebRequestTest, FetchesIntoMemoryWithProgressUpToTheAnnouncedTotal) {
  const std::string body = Pattern(300 * 1024);
  temp.Write("www/data.bin", body);
  std::atomic<uint64_t> last_received{0};
  std::atomic<bool> decreased{false};
  WebRequestOptions options;
  options.on_progress = [&](const engine::WebProgress& progress) {
    if (progress.received < last_received) decreased = true;
    last_received = progress.received;
  };
  std::atomic<int> finishes{0};
  options.on_finish = [&](const std::string& error) {
    EXPECT_EQ(error, "");
    ++finishes;
  };
  // The counter is compared straight after Wait, so on_finish must have run before done() turns
  // true.
  auto request = WebRequest::Get(Url("/data.bin?v=1"), options);
  EXPECT_FALSE(request->done()) << "never done at the first look";
  Wait(request);
  EXPECT_EQ(request->error(), "");
  EXPECT_EQ(request->text(), body);
  EXPECT_EQ(request->progress().received, body.size());
  EXPECT_EQ(request->progress().total, body.size());
  EXPECT_EQ(last_received, body.size());
  EXPECT_FALSE(decreased);
  EXPECT_EQ(finishes, 1);
}

TEST_F(WebRequestTest, ReadsFileAndPackageLocations) {
  temp.Write("plain/a.txt", "from a file");
  WriteArchive(temp.path() / "app.apk", {{"assets/Lobby/Lobby.txt", "from the package"},
                                         {"assets/big.bin", Pattern(1 << 20)}});
  struct Case {
    std::string location;
    std::string body;
  };
  const std::string apk = "jar:file://" + (temp.path() / "app.apk").string() + "!/";
  for (const Case& c : {Case{"file://" + (temp.path() / "plain/a.txt").string(), "from a file"},
                        Case{apk + "assets/Lobby/Lobby.txt", "from the package"},
                        Case{apk + "assets/big.bin", Pattern(1 << 20)}}) {
    auto request = WebRequest::Get(c.location);
    Wait(request);
    EXPECT_EQ(request->error(), "") << c.location;
    EXPECT_EQ(request->text(), c.body) << c.location;
    EXPECT_EQ(request->progress().total, c.body.size()) << c.location;
  }
}

// One way for a request to fail. The location is a function because the cases are created before
// any fixture exists, so the server's port and the temporary folder are not known until the test
// runs.
struct FailureCase {
  const char* name;
  std::function<std::string(WebRequestTest&)> location;  // arranges the fault, gives the location
  const char* error;                                     // a part of the error text
};

class WebFailureTest : public WebRequestTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(WebFailureTest, EndsWithAnErrorNamingTheLocation) {
  const std::string location = GetParam().location(*this);
  WebRequestOptions options;
  // One second keeps the stalled case short. Its server pauses for 2.5 seconds, so the limit is
  // reached within the first pause.
  options.stall_timeout_seconds = 1;
  std::atomic<int> finishes{0};
  // A plain string is enough here: it is written before the request counts as done and read only
  // after Wait.
  std::string reported;
  options.on_finish = [&](const std::string& error) {
    reported = error;
    ++finishes;
  };
  auto request = WebRequest::Get(location, options);
  Wait(request);
  EXPECT_THAT(request->error(), HasSubstr(GetParam().error));
  EXPECT_EQ(finishes, 1);
  EXPECT_EQ(reported, request->error());
}

// The expected errors are fragments, so changing parts such as byte counts or folders do not
// matter. Server cases write the file first and then set the fault on the same path. The
// "name_looked_up" case uses the reserved ending ".invalid", which never resolves, and the
// expected text shows that the host name itself was refused and not that a look-up failed.
INSTANTIATE_TEST_SUITE_P(
    Failures, WebFailureTest,
    testing::Values(
        FailureCase{"not_found", [](WebRequestTest& t) { return t.Url("/missing.txt"); }, "404"},
        FailureCase{"server_error",
                    [](WebRequestTest& t) {
                      t.temp.Write("www/a.txt", "a");
                      t.server.SetFault("/a.txt", Fault::ServerError);
                      return t.Url("/a.txt");
                    },
                    "500"},
        FailureCase{"refused", [](WebRequestTest&) { return std::string("http://127.0.0.1:1/x"); },
                    "connect"},
        FailureCase{"cut_mid_body",
                    [](WebRequestTest& t) {
                      t.temp.Write("www/a.bin", Pattern(200 * 1024));
                      t.server.SetFault("/a.bin", Fault::CutMidFile);
                      return t.Url("/a.bin");
                    },
                    "bytes remaining"},
        FailureCase{"stalled",
                    [](WebRequestTest& t) {
                      t.temp.Write("www/a.bin", Pattern(64 * 1024));
                      t.server.SetFault("/a.bin", Fault::SlowBody);
                      t.server.SetSlowPace(8, std::chrono::milliseconds(2500));
                      return t.Url("/a.bin");
                    },
                    "too slow"},
        FailureCase{
            "missing_file",
            [](WebRequestTest& t) { return "file://" + (t.temp.path() / "nothing.txt").string(); },
            "Couldn't open file"},
        FailureCase{"missing_package",
                    [](WebRequestTest& t) {
                      return "jar:file://" + (t.temp.path() / "none.apk").string() + "!/assets/a";
                    },
                    "cannot open the package"},
        FailureCase{"missing_entry",
                    [](WebRequestTest& t) {
                      WriteArchive(t.temp.path() / "app.apk", {{"assets/a", "a"}});
                      return "jar:file://" + (t.temp.path() / "app.apk").string() + "!/assets/b";
                    },
                    "assets/b is not in the package"},
        FailureCase{"name_looked_up",
                    [](WebRequestTest&) { return std::string("http://no-such-host.invalid/a"); },
                    "\"no-such-host.invalid\" was refused"},
        FailureCase{"unsupported_scheme",
                    [](WebRequestTest&) { return std::string("ftp://127.0.0.1/a"); },
                    "not supported"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebRequestTest, ARedirectToANameFailsBeforeItsLookUp) {
  httplib::Server redirecting;
  redirecting.set_keep_alive_max_count(1);  // an idle kept-alive connection would hold stop()
  redirecting.Get("/a", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("http://no-such-host.invalid/a");
  });
  const int port = redirecting.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { redirecting.listen_after_bind(); });
  auto request = WebRequest::Get("http://127.0.0.1:" + std::to_string(port) + "/a");
  Wait(request);
  redirecting.stop();
  serving.join();
  EXPECT_THAT(request->error(), HasSubstr("\"no-such-host.invalid\" was refused"));
}

// A download into a file that already holds an old version.
class DownloadTest : public WebRequestTest {
 protected:
  DownloadTest() {
    // The base class has already created the folder and the server, and fresh is initialised
    // before this body runs, so all three can be used here.
    target = temp.Write("local/b.bin", "old version");
    temp.Write("www/b.bin", fresh);
  }
  // Fetches the new body into the target, waits for the end and returns the request for
  // inspection. The one-second stall limit keeps a broken transfer from holding up the test.
  std::shared_ptr<WebRequest> Download(std::string md5 = {}) {
    WebRequestOptions options;
    options.download_to = target;
    options.expected_md5 = std::move(md5);
    options.stall_timeout_seconds = 1;
    auto request = WebRequest::Get(Url("/b.bin"), options);
    Wait(request);
    return request;
  }
  // The download is collected beside the target under its name plus ".download". Whatever the
  // outcome, that file must be gone once the request is done.
  bool TemporaryLeft() const { return fs::exists(target.string() + ".download"); }

  const std::string fresh = Pattern(512 * 1024);
  fs::path target;
};

TEST_F(DownloadTest, ReplacesTheFileOnlyOnceTheWholeCheckedBodyHasArrived) {
  auto request = Download(engine::Md5Hex(fresh));
  EXPECT_EQ(request->error(), "");
  EXPECT_EQ(ReadFile(target), fresh);
  EXPECT_TRUE(request->bytes().empty()) << "a download is not also kept in memory";
  EXPECT_FALSE(TemporaryLeft());
}

// The cases share one target without writing it again, which works because each failure has to
// leave "old version" in place. The wrong length is expected to show up as an MD5 error, so there
// it is the digest that rejects the body.
TEST_F(DownloadTest, AFailedDownloadLeavesTheOldFileAndNoTemporary) {
  struct Case {
    const char* name;
    Fault fault;
    std::string md5;
    const char* error;
  };
  for (const Case& c : {Case{"cut", Fault::CutMidFile, "", "b.bin"},
                        Case{"wrong_length", Fault::WrongLength, engine::Md5Hex(fresh), "MD5"},
                        Case{"not_found", Fault::NotFound, "", "404"},
                        Case{"digest_differs", Fault::None, std::string(32, '0'), "MD5"}}) {
    server.SetFault("/b.bin", c.fault);
    auto request = Download(c.md5);
    EXPECT_THAT(request->error(), HasSubstr(c.error)) << c.name;
    EXPECT_EQ(ReadFile(target), "old version") << c.name;
    EXPECT_FALSE(TemporaryLeft()) << c.name;
  }
}

// A limit holds in two ways: an announced length above it is refused, and a body without a usable
// length is stopped once it grows past it. The body has 524288 bytes, so a limit of 524287 fails
// and one of 524288 succeeds. The package entry follows the same rule without a server.
TEST_F(DownloadTest, ABodyPastTheLimitIsStoppedAndFailsTheRequest) {
  WriteArchive(temp.path() / "app.apk", {{"assets/b.bin", fresh}});
  // The observer reports from the server's side while the test thread reads, hence the atomic. It
  // is declared before the observer is set, so it outlives the returned object.
  std::atomic<size_t> sent{0};
  const auto observing =
      server.SetBodyObserver([&](const std::string&, size_t bytes, size_t) { sent = bytes; });
  struct Case {
    const char* name;
    std::string location;
    Fault fault;
    bool to_file;
    uint64_t max_bytes;
    const char* error;  // empty: the request succeeds
  };
  const std::string package = "jar:file://" + (temp.path() / "app.apk").string() + "!/assets/b.bin";
  // The successful case must stay last: it replaces the target, and a later case would no longer
  // find "old version".
  for (const Case& c : {
           Case{"endless_into_memory", Url("/b.bin"), Fault::EndlessBody, false, 100000,
                "the body is longer than the 100000 bytes allowed"},
           Case{"endless_into_a_file", Url("/b.bin"), Fault::EndlessBody, true, 100000,
                "the body is longer than the 100000 bytes allowed"},
           Case{"announced_too_long", Url("/b.bin"), Fault::None, true, fresh.size() - 1,
                "bytes announced is longer than the"},
           Case{"package_entry_too_long", package, Fault::None, true, fresh.size() - 1,
                "bytes announced is longer than the"},
           Case{"exactly_the_limit", Url("/b.bin"), Fault::None, true, fresh.size(), ""},
       }) {
    server.SetFault("/b.bin", c.fault);
    sent = 0;
    WebRequestOptions options;
    if (c.to_file) options.download_to = target;
    options.max_bytes = c.max_bytes;
    auto request = WebRequest::Get(c.location, options);
    Wait(request);
    if (*c.error == '\0') {
      EXPECT_EQ(request->error(), "") << c.name;
      EXPECT_EQ(ReadFile(target), fresh) << c.name;
      continue;
    }
    EXPECT_THAT(request->error(), HasSubstr(c.error)) << c.name;
    EXPECT_THAT(request->error(), HasSubstr("b.bin")) << c.name;
    EXPECT_LE(request->bytes().size(), c.max_bytes) << c.name;
    // The server may send somewhat more than the limit because sockets buffer data. The bound of
    // 64 MiB leaves ample room for that and still catches an endless transfer that goes on.
    EXPECT_LT(sent, 64u << 20) << c.name << ": the transfer was not stopped";
    EXPECT_EQ(ReadFile(target), "old version") << c.name;
    EXPECT_FALSE(TemporaryLeft()) << c.name;
  }
}

// Writing through the link would change the file outside, or fail with a full disk in the case of
// /dev/full. Renaming the link itself into place would leave the target as a link. The three
// checks after the download rule these out.
TEST_F(DownloadTest, ALinkPlantedAtTheTemporaryIsReplacedNotWrittenThrough) {
  const fs::path outside = temp.Write("outside/precious.txt", "precious");
  for (const fs::path& planted : {outside, fs::path("/dev/full")}) {
    // Creating a link fails when the name is taken, so any earlier one is removed first. Removing
    // a name that does not exist is not an error, and removing a link leaves its destination
    // alone.
    fs::remove(target.string() + ".download");
    fs::create_symlink(planted, target.string() + ".download");
    auto request = Download(engine::Md5Hex(fresh));
    EXPECT_EQ(request->error(), "") << planted;
    EXPECT_EQ(ReadFile(target), fresh) << planted;
    EXPECT_FALSE(fs::is_symlink(target)) << planted;
    EXPECT_EQ(ReadFile(outside), "precious") << planted;
    EXPECT_FALSE(TemporaryLeft()) << planted;
  }
}

// The missing folders are not created for the caller. The error has to carry both the path and the
// system's reason.
TEST_F(DownloadTest, AFolderThatCannotBeWrittenFailsNamingThePath) {
  WebRequestOptions options;
  options.download_to = temp.path() / "no/such/folder/b.bin";
  auto request = WebRequest::Get(Url("/b.bin"), options);
  Wait(request);
  EXPECT_THAT(request->error(), HasSubstr((temp.path() / "no/such/folder/b.bin").string()));
  EXPECT_THAT(request->error(), HasSubstr("No such file or directory"));
}

TEST_F(DownloadTest, CancelStopsTheTransferWithoutFinishNoticeAndKeepsTheOldFile) {
  server.SetFault("/b.bin", Fault::SlowBody);
  // At 1024 bytes every 20 ms the 512 KiB body needs about 10 seconds, so the transfer is still
  // under way when it is cancelled.
  server.SetSlowPace(1024, std::chrono::milliseconds(20));
  std::atomic<bool> finished{false};
  std::atomic<uint64_t> received{0};
  WebRequestOptions options;
  options.download_to = target;
  options.on_finish = [&](const std::string&) { finished = true; };
  options.on_progress = [&](const engine::WebProgress& progress) { received = progress.received; };
  auto request = WebRequest::Get(Url("/b.bin"), options);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waiting for 4096 bytes makes sure that part of the body has arrived, so the check for a
  // leftover temporary means something. The deadline turns a transfer that never starts into a
  // failed assertion.
  while (received < 4096 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GE(received, 4096u);
  request->Cancel();
  // Two seconds are far less than the rest of the transfer would take, so only a real stop passes.
  // A cancelled request still becomes done and carries an error, but on_finish is not called.
  Wait(request, 2);
  EXPECT_EQ(request->error(), "cancelled");
  EXPECT_FALSE(finished);
  EXPECT_EQ(ReadFile(target), "old version");
  EXPECT_FALSE(TemporaryLeft());
}

// A routine that records the frame on which its request's completion resumed it.
class Fetcher : public engine::Behaviour {
 public:
  std::string location;
  // Stays at -1 until the routine resumes, which the test uses as its sign to go on stepping.
  int64_t resumed_on = -1;
  std::string body;

 protected:
  // The routine reads the location at once, so it must be set before the object is activated.
  void OnCreate() override { StartRoutine(Fetch()); }

 private:
  engine::Routine Fetch() {
    auto request = WebRequest::Get(location);
    auto finished = engine::Completion(request);
    // The routine gives up the main thread here and continues in a later frame. The request is a
    // local of the routine and is kept across the pause, so its text can be read afterwards.
    co_await finished;
    resumed_on = engine::World::Get().clock().frame_count();
    body = request->text();
  }
};

// The frame number is taken after activation and before the first step, so a larger number proves
// that the routine was resumed by the loop and not during its own start. The fields need no
// atomics because the routine and the test share the main thread.
TEST_F(WebRequestTest, TheCompletionIsAwaitableOnTheMainThread) {
  temp.Write("www/a.txt", "awaited");
  auto* object = engine::SceneObject::Create("fetcher");
  object->SetActive(false);
  auto* fetcher = object->AddComponent<Fetcher>();
  fetcher->location = Url("/a.txt");
  object->SetActive(true);
  engine::Loop loop(engine::World::Get());
  const int64_t started = engine::World::Get().clock().frame_count();
  for (int i = 0; i < 5000 && fetcher->resumed_on < 0; ++i) {
    loop.Step(1.0 / 30);
    // The sleep gives the transfer real time. Without it, 5000 quick frames could pass before the
    // answer arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(fetcher->body, "awaited");
  EXPECT_GT(fetcher->resumed_on, started);
}

// A self-signed certificate for 127.0.0.1, written as PEM files.
void WriteSelfSignedCertificate(const fs::path& certificate, const fs::path& key) {
  EVP_PKEY* pkey = EVP_RSA_gen(2048);
  X509* x509 = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
  // The certificate is valid from now for 3600 seconds, so its dates cannot be the reason for a
  // refusal.
  X509_gmtime_adj(X509_getm_notBefore(x509), 0);
  X509_gmtime_adj(X509_getm_notAfter(x509), 3600);
  X509_set_pubkey(x509, pkey);
  // This pointer belongs to the certificate and is not freed separately. The length of -1 below
  // lets OpenSSL measure the string itself.
  X509_NAME* name = X509_get_subject_name(x509);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Using the subject as issuer and signing with the certificate's own key is what makes it
  // self-signed. The signature comes last because it covers the fields set above.
  X509_set_issuer_name(x509, name);
  X509_sign(x509, pkey, EVP_sha256());
  FILE* out = std::fopen(certificate.c_str(), "w");
  PEM_write_X509(out, x509);
  std::fclose(out);
  out = std::fopen(key.c_str(), "w");
  // No cipher and no password are given, so the key is stored unencrypted and the server can load
  // it without asking.
  PEM_write_PrivateKey(out, pkey, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(out);
  X509_free(x509);
  EVP_PKEY_free(pkey);
}

TEST_F(WebRequestTest, ASecureLocationWithAnUntrustedCertificateIsRefused) {
  const fs::path certificate = temp.path() / "cert.pem";
  const fs::path key = temp.path() / "key.pem";
  WriteSelfSignedCertificate(certificate, key);
  httplib::SSLServer secure(certificate.c_str(), key.c_str());
  // The server is valid only if it could load both PEM files. Stopping here keeps a broken
  // certificate from looking like a refused one.
  ASSERT_TRUE(secure.is_valid());
  secure.Get("/a.txt", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("secret", "text/plain");
  });
  const int port = secure.bind_to_any_port("127.0.0.1");
  // The loop below waits until the server runs, so a failed connection cannot be mistaken for a
  // refused certificate.
  std::thread serving([&] { secure.listen_after_bind(); });
  while (!secure.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  auto request = WebRequest::Get("https://127.0.0.1:" + std::to_string(port) + "/a.txt");
  Wait(request);
  secure.stop();
  serving.join();
  EXPECT_THAT(request->error(), HasSubstr("certificate"));
  // The refusal must come before any content is handed over, so the body the server would give
  // never shows up in the request.
  EXPECT_EQ(request->text(), "");
}

}  // namespace

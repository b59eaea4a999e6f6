/*
 * Runs one blocking http or https request on a libcurl easy handle kept by the calling thread, and
 * turns the outcome into one failure value with a message. PerformHttpExchange checks the
 * location, resets the handle, points its callbacks at the state of this call and performs the
 * transfer. Meanwhile the callbacks vet the name to look up, judge the certificate, collect the
 * body and watch for a cancel. To libcurl they can only say stop, so Progress, Lookup and
 * CertificateCheck carry the reasons that its result code would lose.
 */
#include "engine/web/http_exchange.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <optional>
#include <utility>

#include "engine/name_lookup.h"
#include "engine/web/curl_setup.h"

namespace engine {
namespace {

// The certificate decision of the exchange running on a handle, reached from the TLS handshake
// through the context. It belongs to the handle, which outlives every connection it keeps.
struct CertificateCheck {
  CURL* easy = nullptr;
  const HttpExchange* exchange = nullptr;
  unsigned problems = 0;
  bool refused = false;
};

// State of the exchange the libcurl callbacks see.
struct Progress {
  const HttpExchange* exchange = nullptr;
  std::string body;
  bool too_large = false;
};

struct UrlParts {
  std::string scheme;
  std::string host;
};

// The scheme and host of a location; nullopt when it is not a well-formed URL.
std::optional<UrlParts> ParseUrl(const std::string& url) {
  // No flags are passed to curl_url_set below, so text without a scheme, such as "host/path",
  // fails instead of being guessed to be http.
  std::unique_ptr<CURLU, void (*)(CURLU*)> handle(curl_url(), &curl_url_cleanup);
  if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  UrlParts parts;
  for (auto [part, out] :
       {std::pair{CURLUPART_SCHEME, &parts.scheme}, {CURLUPART_HOST, &parts.host}}) {
    char* text = nullptr;
    if (curl_url_get(handle.get(), part, &text, 0) != CURLUE_OK) return std::nullopt;
    *out = text;
    // curl_url_get allocates the text, so it is released once the string has its copy.
    curl_free(text);
  }
  return parts;
}

// Strips the brackets a URL puts around an IPv6 host, which the certificate checks do not accept:
// a 5-character "[...]" keeps its 3 inner characters.
std::string Unbracketed(const std::string& host) {
  return host.size() > 2 && host.front() == '[' ? host.substr(1, host.size() - 2) : host;
}

// Tries the host as an IP address first. For a DNS name that call returns a negative value, not 1,
// and the name check decides; an internal error in either counts as no match.
bool ValidForHost(X509* certificate, const std::string& host) {
  if (X509_check_ip_asc(certificate, host.c_str(), 0) == 1) return true;
  return X509_check_host(certificate, host.c_str(), host.size(), 0, nullptr) == 1;
}

// Replaces OpenSSL's chain check for the connection: runs the standard check, adds the host
// name check, and lets the exchange's decision pass or refuse the certificate.
int VerifyCertificate(X509_STORE_CTX* store, void* arg) {
  auto* check = static_cast<CertificateCheck*>(arg);
  const bool chain_ok = X509_verify_cert(store) == 1;
  const int chain_error = X509_STORE_CTX_get_error(store);
  X509* leaf = X509_STORE_CTX_get0_cert(store);
  unsigned problems = 0;
  if (!leaf) {
    problems |= kCertificateNotAvailable;
  } else {
    if (!chain_ok) problems |= kCertificateChainErrors;
    if (!ValidForHost(leaf, Unbracketed(web_detail::CurrentHost(check->easy))))
      problems |= kCertificateNameMismatch;
  }
  // Recorded before the decision, so the result lists the problems of an accepted certificate too.
  // A failed chain on a certificate for another host gives 4 | 2 = 6.
  check->problems = problems;
  const auto& decide = check->exchange->accept_certificate;
  if (decide ? decide(problems) : problems == 0) {
    X509_STORE_CTX_set_error(store, chain_ok ? X509_V_OK : chain_error);
    return chain_ok ? 1 : 0;  // a decision to accept never overrides a failed chain
  }
  check->refused = true;
  // With a sound chain the store holds no error, yet a refusal needs one, so the host mismatch
  // code stands in even when the decision turned down a certificate without problems.
  X509_STORE_CTX_set_error(store, chain_ok ? X509_V_ERR_HOSTNAME_MISMATCH : chain_error);
  return 0;
}

// Runs while libcurl prepares a new TLS connection, before the handshake, so the added authorities
// are there when VerifyCertificate checks the chain. The user pointer is the handle's
// CertificateCheck.
CURLcode OnSslContext(CURL*, void* ssl_ctx, void* user) {
  web_detail::AddTrustedAuthorities(ssl_ctx);
  SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(ssl_ctx), VerifyCertificate, user);
  return CURLE_OK;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* progress = static_cast<Progress*>(user);
  const size_t bytes = size * count;
  // A body of exactly the limit passes. With 16777216 allowed and 16770000 held, a piece of 16384
  // bytes would make 16786384, so it is dropped whole and the transfer stops.
  if (progress->body.size() + bytes > progress->exchange->max_response_bytes) {
    progress->too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  progress->body.append(data, bytes);
  return bytes;
}

// A nonzero return makes libcurl end with CURLE_ABORTED_BY_CALLBACK, which Classify reports as
// Cancelled. Without a cancel flag the exchange runs on.
int OnTransferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancel = static_cast<Progress*>(user)->exchange->cancel;
  return cancel && cancel->load() ? 1 : 0;
}

// The name an exchange resolves on this machine: the proxy's when it has one (the proxy resolves
// the server's), else the host of the location it is at.
struct Lookup {
  CURL* easy = nullptr;
  std::string proxy_host;
  std::optional<std::string> refused;
};

// Keeps the refusal text for the final message, since the return value can only stop the look-up.
int OnResolverStart(void*, void*, void* user) {
  auto* lookup = static_cast<Lookup*>(user);
  lookup->refused = RefusedNameLookup(
      lookup->proxy_host.empty() ? web_detail::CurrentHost(lookup->easy) : lookup->proxy_host);
  return lookup->refused ? 1 : 0;
}

// Codes not listed end as Other. That includes the write error OnBody provokes, which is why
// too_large is tested before this is called.
HttpFailure Classify(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return HttpFailure::None;
    case CURLE_URL_MALFORMAT:
      return HttpFailure::UnsupportedLocation;
    case CURLE_COULDNT_RESOLVE_HOST:
      return HttpFailure::NameResolution;
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpFailure::ProxyNameResolution;
    case CURLE_COULDNT_CONNECT:
      return HttpFailure::Connect;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpFailure::Timeout;
    case CURLE_SEND_ERROR:
      return HttpFailure::Send;
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
      return HttpFailure::Receive;
    case CURLE_GOT_NOTHING:
      return HttpFailure::ConnectionClosed;
    case CURLE_PEER_FAILED_VERIFICATION:
      return HttpFailure::Trust;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
      return HttpFailure::SecureChannel;
    case CURLE_FILESIZE_EXCEEDED:
      return HttpFailure::ResponseTooLarge;
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return HttpFailure::Redirect;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP3:
      return HttpFailure::ServerProtocolViolation;
    case CURLE_ABORTED_BY_CALLBACK:
      return HttpFailure::Cancelled;
    default:
      return HttpFailure::Other;
  }
}

// An easy handle per thread: libcurl keeps its connections and TLS sessions in it between
// requests.
class ThreadHandle {
 public:
  ThreadHandle() {
    // libcurl's global setup has to precede the first easy handle.
    web_detail::InitCurl();
    check.easy = curl_easy_init();
  }
  ~ThreadHandle() { curl_easy_cleanup(check.easy); }
  ThreadHandle(const ThreadHandle&) = delete;
  ThreadHandle& operator=(const ThreadHandle&) = delete;

  CertificateCheck check;
};

// A long because curl_easy_setopt is variadic and reads this option as one.
constexpr long kMaxRedirects = 50;

}  // namespace

HttpExchangeResult PerformHttpExchange(const HttpExchange& exchange) {
  HttpExchangeResult result;
  const auto target = ParseUrl(exchange.url);
  if (!target || (target->scheme != "http" && target->scheme != "https")) {
    result.failure = HttpFailure::UnsupportedLocation;
    result.error = "\"" + exchange.url + "\" is not an http or https location";
    return result;
  }
  thread_local ThreadHandle handle;
  CURL* easy = handle.check.easy;
  // Clears the options of the thread's previous exchange, including pointers to its dead locals,
  // but keeps live connections and TLS sessions. Every option must therefore be set after this.
  curl_easy_reset(easy);
  web_detail::ApplyCommonOptions(easy, "http,https");
  Progress progress{&exchange, {}, false};
  Lookup lookup{easy, {}, std::nullopt};
  if (!exchange.proxy.empty()) {
    const bool bare = exchange.proxy.find("://") == std::string::npos;
    if (const auto proxy = ParseUrl(bare ? "http://" + exchange.proxy : exchange.proxy))
      lookup.proxy_host = proxy->host;
  }
  CertificateCheck& check = handle.check;
  check.exchange = &exchange;
  // A reused connection runs no handshake to overwrite these, so values of the previous exchange
  // would otherwise show up in this result.
  check.problems = 0;
  check.refused = false;
  char error_buffer[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;
  for (const std::string& header : exchange.headers)
    headers = curl_slist_append(headers, header.c_str());
  // A header with nothing after the colon makes libcurl leave it out, and with it the wait for
  // "100 Continue".
  if (!exchange.wait_for_continue) headers = curl_slist_append(headers, "Expect:");

  curl_easy_setopt(easy, CURLOPT_URL, exchange.url.c_str());
  if (exchange.method == "POST") {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // The explicit size lets the body contain zero bytes. libcurl does not copy the data, so the
    // exchange must stay unchanged until the transfer ends.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(exchange.body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, exchange.body.data());
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_PROXY, exchange.proxy.c_str());
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, exchange.timeout_ms);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  // Stops a reply whose announced length is too large before its body is read. OnBody covers
  // replies that announce none, and a limit of 0, which libcurl takes as no limit.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(exchange.max_response_bytes));
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &progress);
  // Without this libcurl never calls OnTransferInfo, and a cancel would go unnoticed.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnTransferInfo);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &progress);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, OnSslContext);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &check);
  curl_easy_setopt(easy, CURLOPT_RESOLVER_START_FUNCTION, OnResolverStart);
  curl_easy_setopt(easy, CURLOPT_RESOLVER_START_DATA, &lookup);

  const CURLcode code = curl_easy_perform(easy);
  // The transfer reads the header list in place, so it is freed only after the transfer has ended.
  curl_slist_free_all(headers);
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
  result.certificate_problems = check.problems;
  result.body = std::move(progress.body);
  // What the callbacks recorded goes first, being more exact than the code their stop produced.
  if (progress.too_large) {
    result.failure = HttpFailure::ResponseTooLarge;
  } else if (check.refused) {
    result.failure = HttpFailure::Trust;
  } else {
    result.failure = Classify(code);
  }
  const std::string where = exchange.method + " " + exchange.url + ": ";
  // Tests the failure, not too_large, to cover both the announced length and the bytes counted by
  // OnBody.
  if (result.failure == HttpFailure::ResponseTooLarge) {
    result.error = where + "the response is larger than the limit of " +
                   std::to_string(exchange.max_response_bytes) + " bytes";
  } else if (lookup.refused) {
    result.error = where + *lookup.refused;
  } else if (result.failure != HttpFailure::None) {
    // The buffer holds the detailed text when libcurl wrote one; otherwise the general text for
    // the code is used.
    result.error = where + (error_buffer[0] ? error_buffer : curl_easy_strerror(code));
  } else if (result.status >= 400) {
    // Reached only after a transfer that worked, so a broken transfer keeps its own failure even
    // if a status of 400 or above had arrived.
    result.failure = HttpFailure::ErrorStatus;
    result.error = where + "the server answered with status " + std::to_string(result.status);
  }
  return result;
}

}  // namespace engine

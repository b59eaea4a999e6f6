/*
 * Prepares libcurl handles and keeps a process-wide list of extra certificate authorities.
 * WebTrust::AddCertificateAuthorities parses a PEM file into the list, and libcurl calls
 * OnSslContext while setting up a TLS context, which adds the list to that context's store. An
 * authority therefore has to be added before the connection that needs it is set up.
 */
#include "engine/web/curl_setup.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "engine/web/web_trust.h"

namespace engine::web_detail {
namespace {

struct X509Free {
  void operator()(X509* certificate) const { X509_free(certificate); }
};

// The authorities added through WebTrust, shared by every transfer thread.
struct AddedAuthorities {
  // Guards `certificates`, which transfer threads read while another thread may be adding to it.
  std::mutex mutex;
  std::vector<std::unique_ptr<X509, X509Free>> certificates;
};

AddedAuthorities& Added() {
  static AddedAuthorities added;
  return added;
}

CURLcode OnSslContext(CURL*, void* ssl_ctx, void*) {
  AddTrustedAuthorities(ssl_ctx);
  return CURLE_OK;
}

}  // namespace

void InitCurl() {
  static std::once_flag once;
  // Callers that arrive during the first initialisation wait for it to end, so none creates a
  // handle too early.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void ApplyCommonOptions(CURL* easy, const char* protocols) {
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Signals act on the whole process, so libcurl must not use them for timeouts while transfers
  // run on several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, OnSslContext);
}

// Returns an empty host when there is no location or it does not parse. The location string
// belongs to the handle, while `part` is allocated by libcurl and freed here.
std::string CurrentHost(CURL* easy) {
  char* location = nullptr;
  curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &location);
  std::string host;
  if (CURLU* url = curl_url()) {
    char* part = nullptr;
    if (location && curl_url_set(url, CURLUPART_URL, location, 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
      host = part;
      curl_free(part);
    }
    curl_url_cleanup(url);
  }
  return host;
}

void AddTrustedAuthorities(void* ssl_ctx) {
  // The store is borrowed from the context and takes its own reference to each certificate, so the
  // list keeps its ownership.
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
  AddedAuthorities& added = Added();
  std::lock_guard lock(added.mutex);
  // A store that already holds the certificate (libcurl may reuse one) keeps it once.
  for (const auto& certificate : added.certificates) X509_STORE_add_cert(store, certificate.get());
}

}  // namespace engine::web_detail

namespace engine {

void WebTrust::AddCertificateAuthorities(const std::filesystem::path& pem_file) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(pem_file.c_str(), "r"), &std::fclose);
  if (!file)
    throw std::runtime_error("cannot read the certificate authorities in " + pem_file.string());
  // Certificates gather here first, so a file that yields none throws with the shared list
  // unchanged, and the lock is not held while reading.
  std::vector<std::unique_ptr<X509, web_detail::X509Free>> read;
  while (X509* certificate = PEM_read_X509(file.get(), nullptr, nullptr, nullptr))
    read.emplace_back(certificate);
  ERR_clear_error();  // the end of the file is reported as an error on this thread's queue
  if (read.empty()) throw std::runtime_error(pem_file.string() + " holds no PEM certificate");
  auto& added = web_detail::Added();
  std::lock_guard lock(added.mutex);
  for (auto& certificate : read) added.certificates.push_back(std::move(certificate));
}

}  // namespace engine

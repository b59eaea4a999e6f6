#pragma once

#include <curl/curl.h>

#include <string>

namespace engine::web_detail {

// Once per process, before the first handle; safe to call from any thread.
void InitCurl();

// The options every request of the engine shares: no signals, only the schemes in `protocols`
// (comma-separated, as libcurl takes them), redirects to http and https only, the peer's
// certificate and host name checked, and the authorities added through WebTrust trusted besides
// the system's.
void ApplyCommonOptions(CURL* easy, const char* protocols);

// The host of the location the handle is at: the request's, or a redirect's once it follows one.
std::string CurrentHost(CURL* easy);

// Adds the authorities added through WebTrust to a TLS context (an SSL_CTX) being set up. A
// request that installs its own CURLOPT_SSL_CTX_FUNCTION calls this from it.
void AddTrustedAuthorities(void* ssl_ctx);

}  // namespace engine::web_detail

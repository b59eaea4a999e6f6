#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// What is wrong with a server's certificate, as flags; 0 when nothing is.
enum CertificateProblem : unsigned {
  kCertificateNotAvailable = 1,  // the server showed no certificate
  kCertificateNameMismatch = 2,  // it is not valid for the host name asked for
  kCertificateChainErrors = 4,   // no chain to a trusted authority, or outside its dates
};

// How a request ended.
enum class HttpFailure {
  None,
  UnsupportedLocation,  // not a well-formed http or https location; nothing was sent
  NameResolution,
  ProxyNameResolution,
  Connect,
  Send,
  Receive,
  ConnectionClosed,  // the server closed the connection without a reply
  Timeout,
  Trust,          // the certificate was refused
  SecureChannel,  // the TLS handshake failed otherwise
  ErrorStatus,    // the server answered with a status of 400 or above
  Redirect,       // too many redirects, or a redirect to a scheme other than http and https
  ServerProtocolViolation,
  ResponseTooLarge,
  Cancelled,
  Other,
};

struct HttpExchange {
  std::string method = "GET";  // GET or POST
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;                  // sent with its length by a POST (may be empty)
  long timeout_ms = 0;               // the whole exchange; 0 for none
  std::string proxy;                 // empty: straight to the server, whatever the environment says
  bool wait_for_continue = true;     // false: the body goes without waiting for "100 Continue"
  // A response body larger than this fails the exchange (ResponseTooLarge) as soon as it is
  // announced or has arrived that far, so a huge answer never fills the memory.
  std::size_t max_response_bytes = 16u << 20;
  // Set from another thread to abandon the exchange (Cancelled).
  const std::atomic<bool>* cancel = nullptr;
  // The certificate decision: given the problems found with the server's certificate, whether
  // to go on. Without one, a certificate passes exactly when it has no problem.
  std::function<bool(unsigned problems)> accept_certificate;
};

struct HttpExchangeResult {
  HttpFailure failure = HttpFailure::None;
  long status = 0;    // the final response's status, when one arrived
  std::string body;   // the final response's body (also kept for an error status)
  std::string error;  // what went wrong, naming the location; empty after success
  unsigned certificate_problems = 0;
};

// Runs one http(s) request on the calling thread and returns when it has ended. Redirects are
// followed; no cookie is kept, so each request starts without any. A name the process may not look
// up (engine/name_lookup.h), the proxy's when there is one, fails as NameResolution or
// ProxyNameResolution before any name server is asked. Connections and TLS sessions are
// kept per thread, so the next request of the same thread to the same server reuses them.
HttpExchangeResult PerformHttpExchange(const HttpExchange& exchange);

}  // namespace engine

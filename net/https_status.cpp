/*
 * Translates an engine failure value into the fixed text that log lines carry. It is a plain
 * mapping without state, and the returned literals live for the whole program, so callers may keep
 * the pointer.
 */
#include "net/https_status.h"

namespace net {

const char* HttpsStatusName(engine::HttpFailure failure) {
  using engine::HttpFailure;
  switch (failure) {
    case HttpFailure::None:
      return "Success";
    case HttpFailure::UnsupportedLocation:
      return "UnknownError";
    case HttpFailure::NameResolution:
      return "NameResolutionFailure";
    case HttpFailure::ProxyNameResolution:
      return "ProxyNameResolutionFailure";
    case HttpFailure::Connect:
      return "ConnectFailure";
    case HttpFailure::Send:
      return "SendFailure";
    case HttpFailure::Receive:
      return "ReceiveFailure";
    case HttpFailure::ConnectionClosed:
      return "ConnectionClosed";
    case HttpFailure::Timeout:
      return "Timeout";
    case HttpFailure::Trust:
      return "TrustFailure";
    case HttpFailure::SecureChannel:
      return "SecureChannelFailure";
    // Two failures share one text here, so a logged "ProtocolError" does not tell an error status
    // from a redirect.
    case HttpFailure::ErrorStatus:
    case HttpFailure::Redirect:
      return "ProtocolError";
    case HttpFailure::ServerProtocolViolation:
      return "ServerProtocolViolation";
    case HttpFailure::ResponseTooLarge:
      return "MessageLengthLimitExceeded";
    case HttpFailure::Cancelled:
      return "RequestCanceled";
    case HttpFailure::Other:
      return "UnknownError";
  }
  // Reached when the value matches no case above.
  return "UnknownError";
}

}  // namespace net

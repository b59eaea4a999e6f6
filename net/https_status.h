#pragma once

#include "engine/web/http_exchange.h"

namespace net {

// The name of the status a failed web request ends with, as the scripts' back-end logs know
// them ("NameResolutionFailure", "TrustFailure", "ProtocolError" for an error status, ...);
// "Success" for none.
const char* HttpsStatusName(engine::HttpFailure failure);

}  // namespace net

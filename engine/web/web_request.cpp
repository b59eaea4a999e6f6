/*
 * Gives the owner a handle on a background transfer: Get queues it, the getters read the shared
 * state, and error and body are to be read only once finished is set.
 */
#include "engine/web/web_request.h"

#include "engine/web/transfer.h"

namespace engine {

std::shared_ptr<WebRequest> WebRequest::Get(std::string location, WebRequestOptions options) {
  auto transfer = std::make_shared<web_detail::Transfer>(std::move(location), std::move(options));
  std::shared_ptr<WebRequest> request(new WebRequest(transfer));
  web_detail::StartTransfer(std::move(transfer));
  return request;
}

WebRequest::WebRequest(std::shared_ptr<web_detail::Transfer> transfer)
    : transfer_(std::move(transfer)) {}

WebRequest::~WebRequest() {
  Cancel();
}

const std::string& WebRequest::location() const {
  return transfer_->location;
}

// The first call reports false even if the transfer has already ended, so a caller sees at least
// one unfinished poll.
bool WebRequest::done() const {
  if (!polled_) {
    polled_ = true;
    return false;
  }
  return transfer_->finished.load();
}

const std::string& WebRequest::error() const {
  return transfer_->error;
}

const std::vector<std::uint8_t>& WebRequest::bytes() const {
  return transfer_->body;
}

std::string WebRequest::text() const {
  return std::string(transfer_->body.begin(), transfer_->body.end());
}

WebProgress WebRequest::progress() const {
  return {transfer_->received.load(), transfer_->total.load()};
}

// The exchange lets only the first cancel of an unfinished transfer wake the thread.
void WebRequest::Cancel() {
  if (transfer_->finished || transfer_->cancel_requested.exchange(true)) return;
  web_detail::WakeTransferThread();
}

}  // namespace engine

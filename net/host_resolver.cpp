/*
 * Finds a connect target without letting a slow name lookup hold the caller beyond the limit.
 * Resolve settles numeric text at once; for a name it starts a detached thread that runs the
 * lookup function and leaves the result in a shared PendingAnswer, on which the caller waits.
 */
#include "net/host_resolver.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <asio.hpp>

#include "engine/log.h"
#include "engine/name_lookup.h"
#include "net/net_error.h"

namespace net {
namespace {

// The answer of one lookup, shared with the thread that makes it: the caller may stop waiting
// and leave, the thread still finishes into it.
struct PendingAnswer {
  // Guards done, addresses and error, which the thread sets together before it signals ready.
  std::mutex mutex;
  std::condition_variable ready;
  bool done = false;
  std::vector<std::string> addresses;
  std::string error;
};

}  // namespace

HostResolver::HostResolver(Lookup lookup, std::chrono::milliseconds limit)
    : lookup_(std::move(lookup)), limit_(limit) {}

std::optional<AddressFamily> HostResolver::NumericFamily(const std::string& text) {
  asio::error_code error;
  const asio::ip::address address = asio::ip::make_address(text, error);
  if (error) return std::nullopt;
  return address.is_v6() ? AddressFamily::InterNetworkV6 : AddressFamily::InterNetwork;
}

std::vector<std::string> HostResolver::SystemLookup(const std::string& host) {
  if (const auto refused = engine::RefusedNameLookup(host)) throw NetError(*refused);
  asio::io_context io;
  asio::ip::tcp::resolver resolver(io);
  asio::error_code error;
  const auto answers = resolver.resolve(host, "", error);
  if (error) throw NetError(error.message());
  std::vector<std::string> addresses;
  for (const auto& answer : answers) addresses.push_back(answer.endpoint().address().to_string());
  return addresses;
}

ConnectTarget HostResolver::Resolve(const std::string& ip) const {
  if (const auto family = NumericFamily(ip)) return {ip, *family};

  auto answer = std::make_shared<PendingAnswer>();
  // Everything is captured by value, since the thread can outlive both this call and the resolver.
  // The lookup runs before the mutex is taken: a timed-out wait must lock it again to return, so
  // holding it meanwhile would stretch the limit.
  std::thread([answer, lookup = lookup_, ip] {
    std::vector<std::string> addresses;
    std::string error;
    try {
      addresses = lookup(ip);
    } catch (const std::exception& e) {
      error = e.what();
    }
    std::lock_guard lock(answer->mutex);
    answer->addresses = std::move(addresses);
    answer->error = std::move(error);
    answer->done = true;
    answer->ready.notify_all();
  }).detach();

  std::unique_lock lock(answer->mutex);
  // The predicate also covers an answer that arrived before the wait began.
  if (!answer->ready.wait_for(lock, limit_, [&] { return answer->done; })) return {ip};
  if (!answer->error.empty()) {
    engine::Log::Error("GetIPAddress error: " + answer->error);
    return {ip};
  }
  // Texts that are not numeric are passed over; an empty list falls through to the unchanged name.
  for (const std::string& address : answer->addresses)
    if (const auto family = NumericFamily(address)) return {address, *family};
  return {ip};
}

}  // namespace net

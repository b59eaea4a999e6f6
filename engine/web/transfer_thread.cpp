#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/name_lookup.h"
#include "engine/web/curl_setup.h"
#include "engine/web/package_read.h"
#include "engine/web/transfer.h"

namespace engine::web_detail {
namespace {

constexpr long kBufferBytes = 256 * 1024;
constexpr int kIdlePollMilliseconds = 1000;

// A network or file transfer in the multi handle, with its easy handle and body sink.
struct CurlTransfer {
  std::shared_ptr<Transfer> transfer;
  std::unique_ptr<BodySink> sink;
  CURL* easy = nullptr;
  char error_buffer[CURL_ERROR_SIZE] = {};
  bool sink_failed = false;
  // Why the look-up of the host was refused (engine::RefusedNameLookup), if it was.
  std::string refused_lookup;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* active = static_cast<CurlTransfer*>(user);
  if (active->transfer->cancel_requested) return CURL_WRITEFUNC_ERROR;
  if (!active->sink->Append(data, size * count)) {
    active->sink_failed = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return size * count;
}

int OnProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
  auto* active = static_cast<CurlTransfer*>(user);
  if (active->transfer->cancel_requested) return 1;
  if (total > 0 && !active->sink->Admits(static_cast<std::uint64_t>(total))) {
    active->sink_failed = true;
    return 1;
  }
  ReportProgress(*active->transfer, static_cast<std::uint64_t>(received),
                 static_cast<std::uint64_t>(total));
  return 0;
}

// Called by curl before it resolves a host, also the host a redirect leads to: a name this
// process does not look up fails here, before a name server is asked.
int OnResolverStart(void*, void*, void* user) {
  auto* active = static_cast<CurlTransfer*>(user);
  const auto refused = RefusedNameLookup(CurrentHost(active->easy));
  if (!refused) return 0;
  active->refused_lookup = *refused;
  return 1;
}

// Drives every network and file transfer through one curl multi handle and steps package reads
// between polls. Lives until the process ends; what is still running then is abandoned.
class TransferThread {
 public:
  static TransferThread& Get() {
    static TransferThread thread;
    return thread;
  }

  void Start(std::shared_ptr<Transfer> transfer) {
    {
      std::lock_guard lock(mutex_);
      incoming_.push_back(std::move(transfer));
    }
    Wake();
  }
  void Wake() { curl_multi_wakeup(multi_); }

 private:
  TransferThread() {
    InitCurl();
    multi_ = curl_multi_init();
    thread_ = std::thread([this] { Run(); });
  }
  // At process exit: what is still running ends as cancelled, so its owners never wake a thread
  // that is gone.
  ~TransferThread() {
    stopping_ = true;
    Wake();
    thread_.join();
    while (!curl_transfers_.empty()) End(curl_transfers_.begin(), {}, true);
    for (auto& read : package_reads_) read->Abandon();
    for (auto& transfer : incoming_) FinishTransfer(*transfer, {}, true);
    curl_multi_cleanup(multi_);
  }

  void Run() {
    while (!stopping_) {
      TakeIncoming();
      DropCancelled();
      StepPackageReads();
      int running = 0;
      curl_multi_perform(multi_, &running);
      CollectFinished();
      curl_multi_poll(multi_, nullptr, 0, package_reads_.empty() ? kIdlePollMilliseconds : 0,
                      nullptr);
    }
  }

  void TakeIncoming() {
    std::vector<std::shared_ptr<Transfer>> incoming;
    {
      std::lock_guard lock(mutex_);
      incoming.swap(incoming_);
    }
    for (auto& transfer : incoming) {
      if (auto package = ParsePackageLocation(transfer->location))
        package_reads_.push_back(std::make_unique<PackageRead>(transfer, std::move(*package)));
      else
        StartCurl(std::move(transfer));
    }
  }

  void StartCurl(std::shared_ptr<Transfer> transfer) {
    auto active = std::make_unique<CurlTransfer>();
    active->transfer = std::move(transfer);
    active->sink = MakeBodySink(*active->transfer);
    if (!active->sink->Open()) {
      const std::string error = active->sink->error();
      active->sink.reset();
      FinishTransfer(*active->transfer, "GET " + active->transfer->location + " failed: " + error);
      return;
    }
    const WebRequestOptions& options = active->transfer->options;
    CURL* easy = curl_easy_init();
    active->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, active->transfer->location.c_str());
    ApplyCommonOptions(easy, "http,https,file");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kBufferBytes);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options.connect_timeout_seconds * 1000));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, options.stall_bytes_per_second));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                     std::max(1L, std::lround(options.stall_timeout_seconds)));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, active->error_buffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, active.get());
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, active.get());
    curl_easy_setopt(easy, CURLOPT_RESOLVER_START_FUNCTION, OnResolverStart);
    curl_easy_setopt(easy, CURLOPT_RESOLVER_START_DATA, active.get());
    // A proxy's name would be looked up behind the location's back; where look-ups are
    // restricted, none is taken from the environment.
    if (NameLookupsRestricted()) curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_multi_add_handle(multi_, easy);
    curl_transfers_.emplace(easy, std::move(active));
  }

  void DropCancelled() {
    for (auto it = curl_transfers_.begin(); it != curl_transfers_.end();) {
      if (it->second->transfer->cancel_requested) {
        it = End(it, {}, true);
      } else {
        ++it;
      }
    }
  }

  void StepPackageReads() {
    std::erase_if(package_reads_, [](const auto& read) { return read->Step(); });
  }

  void CollectFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      auto it = curl_transfers_.find(message->easy_handle);
      if (it == curl_transfers_.end()) continue;
      CurlTransfer& active = *it->second;
      if (active.transfer->cancel_requested) {
        End(it, {}, true);
      } else {
        End(it, Outcome(active, message->data.result), false);
      }
    }
  }

  // Why a completed curl transfer failed, or empty once its body is committed.
  std::string Outcome(CurlTransfer& active, CURLcode result) {
    const std::string prefix = "GET " + active.transfer->location + " failed: ";
    if (active.sink_failed) return prefix + active.sink->error();
    if (!active.refused_lookup.empty()) return prefix + active.refused_lookup;
    if (result != CURLE_OK) {
      const std::string detail =
          active.error_buffer[0] ? active.error_buffer : curl_easy_strerror(result);
      return prefix + detail;
    }
    curl_off_t received = 0;
    curl_off_t announced = -1;
    curl_easy_getinfo(active.easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
    curl_easy_getinfo(active.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced >= 0 && received != announced)
      return prefix + "received " + std::to_string(received) + " of the " +
             std::to_string(announced) + " bytes announced";
    ReportProgress(*active.transfer, static_cast<std::uint64_t>(received),
                   static_cast<std::uint64_t>(received));
    if (!active.sink->Commit()) return prefix + active.sink->error();
    return {};
  }

  using CurlMap = std::unordered_map<CURL*, std::unique_ptr<CurlTransfer>>;
  CurlMap::iterator End(CurlMap::iterator it, std::string error, bool cancelled) {
    CURL* easy = it->first;
    std::unique_ptr<CurlTransfer> active = std::move(it->second);
    auto next = curl_transfers_.erase(it);
    curl_multi_remove_handle(multi_, easy);
    curl_easy_cleanup(easy);
    active->sink.reset();  // an uncommitted download is abandoned before the owner hears
    FinishTransfer(*active->transfer, std::move(error), cancelled);
    return next;
  }

  CURLM* multi_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<std::shared_ptr<Transfer>> incoming_;
  // Owned by the transfer thread.
  CurlMap curl_transfers_;
  std::vector<std::unique_ptr<PackageRead>> package_reads_;
};

}  // namespace

void StartTransfer(std::shared_ptr<Transfer> transfer) {
  TransferThread::Get().Start(std::move(transfer));
}

void WakeTransferThread() {
  TransferThread::Get().Wake();
}

}  // namespace engine::web_detail

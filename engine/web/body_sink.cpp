#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/web/following_digest.h"
#include "engine/web/transfer.h"

namespace engine::web_detail {
namespace {

class MemorySink : public BodySink {
 public:
  explicit MemorySink(Transfer& transfer)
      : BodySink(transfer.options.max_bytes), body_(transfer.body) {}
  bool Open() override { return true; }
  bool Commit() override { return true; }

 private:
  bool Write(const void* data, std::size_t size) override {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    body_.insert(body_.end(), bytes, bytes + size);
    return true;
  }

  std::vector<std::uint8_t>& body_;
};

// Writes the body to "<target>.download" and renames it over the target on Commit, so the
// target is either the old file or the complete new one, never a part. The temporary's name is
// fixed per target: a transfer killed half-way leaves one file that the next attempt replaces.
// Whatever stands at that name is removed and the temporary created anew, never opened as it
// is: a link planted there would otherwise send the body wherever it points.
// With an expected digest the written bytes are hashed alongside by a FollowingDigest.
class FileSink : public BodySink {
 public:
  FileSink(const std::filesystem::path& target, std::string location, std::string expected_md5,
           std::optional<std::uint64_t> max_bytes)
      : BodySink(max_bytes),
        target_(target),
        temporary_(target.string() + ".download"),
        location_(std::move(location)),
        expected_md5_(std::move(expected_md5)) {}
  ~FileSink() override {
    digest_.reset();  // before the file it reads is closed
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temporary_.c_str());
  }

  bool Open() override {
    if (::unlink(temporary_.c_str()) != 0 && errno != ENOENT)
      return Fail("cannot remove the earlier " + temporary_.string());
    fd_ = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0) return Fail("cannot create " + temporary_.string());
    if (!expected_md5_.empty()) digest_ = std::make_unique<FollowingDigest>(fd_);
    return true;
  }

  bool Commit() override {
    const std::string actual = digest_ ? digest_->Finish() : std::string();
    digest_.reset();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return Fail("cannot write " + temporary_.string());
    if (!expected_md5_.empty()) {
      if (actual.empty()) return Fail("cannot read back " + temporary_.string());
      if (actual != expected_md5_) {
        error_ = location_ + " delivered a body with MD5 " + actual + " instead of " +
                 expected_md5_ + "; " + target_.string() + " is left as it was";
        return false;
      }
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
      return Fail("cannot move " + temporary_.string() + " to " + target_.string());
    committed_ = true;
    return true;
  }

 private:
  bool Write(const void* data, std::size_t size) override {
    const auto* bytes = static_cast<const char*>(data);
    const std::size_t total = size;
    while (size > 0) {
      const ssize_t written = ::write(fd_, bytes, size);
      if (written < 0) {
        if (errno == EINTR) continue;
        return Fail("cannot write " + temporary_.string());
      }
      bytes += written;
      size -= static_cast<std::size_t>(written);
    }
    if (digest_) digest_->Wrote(data, total);
    return true;
  }

  bool Fail(const std::string& what) {
    error_ = what + ": " + std::strerror(errno);
    return false;
  }

  const std::filesystem::path target_;
  const std::filesystem::path temporary_;
  const std::string location_;
  const std::string expected_md5_;
  std::unique_ptr<FollowingDigest> digest_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace

std::unique_ptr<BodySink> MakeBodySink(Transfer& transfer) {
  if (transfer.options.download_to)
    return std::make_unique<FileSink>(*transfer.options.download_to, transfer.location,
                                      transfer.options.expected_md5, transfer.options.max_bytes);
  return std::make_unique<MemorySink>(transfer);
}

bool BodySink::Append(const void* data, std::size_t size) {
  appended_ += size;
  if (max_bytes_ && appended_ > *max_bytes_) {
    error_ = "the body is longer than the " + std::to_string(*max_bytes_) + " bytes allowed";
    return false;
  }
  return Write(data, size);
}

bool BodySink::Admits(std::uint64_t announced) {
  if (!max_bytes_ || announced <= *max_bytes_) return true;
  error_ = "the body of " + std::to_string(announced) + " bytes announced is longer than the " +
           std::to_string(*max_bytes_) + " bytes allowed";
  return false;
}

void FinishTransfer(Transfer& transfer, std::string error, bool cancelled) {
  transfer.error = cancelled ? kCancelled : std::move(error);
  const std::string outcome = transfer.error;
  transfer.finished.store(true);
  // The owner may drop the request from inside on_finish; `transfer` is kept alive by the
  // transfer thread's reference until this returns.
  if (!cancelled && transfer.options.on_finish) transfer.options.on_finish(outcome);
}

void ReportProgress(Transfer& transfer, std::uint64_t received, std::uint64_t total) {
  const bool received_changed = transfer.received.exchange(received) != received;
  const bool total_changed = transfer.total.exchange(total) != total;
  if ((received_changed || total_changed) && transfer.options.on_progress)
    transfer.options.on_progress({received, total});
}

}  // namespace engine::web_detail

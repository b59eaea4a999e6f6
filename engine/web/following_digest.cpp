/*
 * Computes the MD5 of a growing file, on the writer's thread up to 1 MiB in total and on a
 * background thread beyond that. The Wrote call that would pass the limit starts Run, which reads
 * the remaining bytes back from the file. From then on written_ and the two flags are shared under
 * mutex_ and announced through changed_, while the digest context is used by Run alone until the
 * thread is joined. Finish comes once, after the last Wrote.
 */
#include "engine/web/following_digest.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace engine::web_detail {
namespace {

constexpr std::uint64_t kChunkBytes = 1u << 20;
// How much is hashed on the writer's thread before the reading thread takes over.
constexpr std::uint64_t kInlineBytes = 1u << 20;

std::string Hex(const unsigned char* bytes, unsigned int size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 15];
  }
  return hex;
}

}  // namespace

FollowingDigest::FollowingDigest(int fd) : fd_(fd), context_(EVP_MD_CTX_new()) {
  EVP_DigestInit_ex(context_, EVP_md5(), nullptr);
}

// Stopping abandons bytes not yet hashed, and the join keeps the context alive until Run has left
// it. After Finish there is no thread left to join.
FollowingDigest::~FollowingDigest() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  if (thread_.joinable()) thread_.join();
  EVP_MD_CTX_free(context_);
}

void FollowingDigest::Wrote(const void* data, std::uint64_t size) {
  if (!thread_.joinable()) {
    if (hashed_inline_ + size <= kInlineBytes) {
      EVP_DigestUpdate(context_, data, static_cast<size_t>(size));
      hashed_inline_ += size;
      return;
    }
    // These bytes are left for the thread: with 900,000 hashed and 200,000 arriving, it starts
    // reading at 900,000 and stops at 1,100,000. No lock is needed before the thread exists.
    written_ = hashed_inline_ + size;
    thread_ = std::thread([this] { Run(); });
    return;
  }
  {
    std::lock_guard lock(mutex_);
    written_ += size;
  }
  changed_.notify_one();
}

std::string FollowingDigest::Finish() {
  if (!thread_.joinable()) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(context_, digest, &size);
    return Hex(digest, size);
  }
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  changed_.notify_one();
  thread_.join();
  // The join makes the thread's last write to digest_ visible here without the lock.
  return digest_;
}

void FollowingDigest::Run() {
  EVP_MD_CTX* context = context_;
  std::vector<char> buffer(kChunkBytes);
  std::uint64_t hashed = hashed_inline_;
  bool failed = false;
  while (true) {
    std::uint64_t available = 0;
    bool last = false;
    {
      std::unique_lock lock(mutex_);
      // The condition is tested before sleeping, so a notice sent while Run was hashing is not
      // lost.
      changed_.wait(lock, [&] { return stopping_ || finishing_ || written_ > hashed; });
      if (stopping_) break;
      available = written_;
      last = finishing_;
    }
    while (hashed < available && !failed) {
      const auto want = static_cast<size_t>(std::min(kChunkBytes, available - hashed));
      // Reading at an explicit offset leaves the descriptor's file position, where the writer
      // appends, untouched.
      const ssize_t got = ::pread(fd_, buffer.data(), want, static_cast<off_t>(hashed));
      if (got < 0 && errno == EINTR) continue;
      // An error, or an end of file before the announced bytes, leaves digest_ empty, which is how
      // Finish reports failure.
      if (got <= 0) {
        failed = true;
        break;
      }
      EVP_DigestUpdate(context, buffer.data(), static_cast<size_t>(got));
      hashed += static_cast<std::uint64_t>(got);
    }
    if (last || failed) {
      // Written bytes that arrived with the finish request are hashed before the digest is made.
      std::lock_guard lock(mutex_);
      if (!failed && hashed < written_) continue;
      unsigned char digest[EVP_MAX_MD_SIZE];
      unsigned int size = 0;
      EVP_DigestFinal_ex(context, digest, &size);
      if (!failed) digest_ = Hex(digest, size);
      break;
    }
  }
}

}  // namespace engine::web_detail

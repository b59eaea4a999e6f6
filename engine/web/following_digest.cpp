#include "engine/web/following_digest.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace engine::web_detail {
namespace {

constexpr std::uint64_t kChunkBytes = 1u << 20;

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

FollowingDigest::FollowingDigest(int fd) : fd_(fd), thread_([this] { Run(); }) {}

FollowingDigest::~FollowingDigest() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void FollowingDigest::Written(std::uint64_t total) {
  {
    std::lock_guard lock(mutex_);
    written_ = total;
  }
  changed_.notify_one();
}

std::string FollowingDigest::Finish() {
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  changed_.notify_one();
  thread_.join();
  return digest_;
}

void FollowingDigest::Run() {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_DigestInit_ex(context, EVP_md5(), nullptr);
  std::vector<char> buffer(kChunkBytes);
  std::uint64_t hashed = 0;
  bool failed = false;
  while (true) {
    std::uint64_t available = 0;
    bool last = false;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || finishing_ || written_ > hashed; });
      if (stopping_) break;
      available = written_;
      last = finishing_;
    }
    while (hashed < available && !failed) {
      const auto want = static_cast<size_t>(std::min(kChunkBytes, available - hashed));
      const ssize_t got = ::pread(fd_, buffer.data(), want, static_cast<off_t>(hashed));
      if (got < 0 && errno == EINTR) continue;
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
  EVP_MD_CTX_free(context);
}

}  // namespace engine::web_detail

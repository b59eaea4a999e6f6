#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace engine::web_detail {

// The MD5 of a file that another thread is writing. The first bytes are hashed on the writer's
// thread as they are written, which for the many small files of a content update costs less than
// a thread; past them, a thread of its own reads back (from the page cache) what has been
// written so far, so the digest of a large download costs the transfer thread nothing and is
// ready almost as soon as the last byte is.
class FollowingDigest {
 public:
  // `fd` must stay open, and readable, until Finish returns.
  explicit FollowingDigest(int fd);
  ~FollowingDigest();
  FollowingDigest(const FollowingDigest&) = delete;
  FollowingDigest& operator=(const FollowingDigest&) = delete;

  // The writer has written `size` more bytes, `data`, at the end of the file.
  void Wrote(const void* data, std::uint64_t size);
  // Waits until every written byte is hashed and returns the digest as 32 lower-case
  // hexadecimal characters, or the empty text when the file could not be read back.
  std::string Finish();

 private:
  void Run();

  const int fd_;
  EVP_MD_CTX* context_;
  std::uint64_t hashed_inline_ = 0;  // by the writer, before the thread started
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t written_ = 0;
  bool finishing_ = false;
  bool stopping_ = false;
  std::string digest_;
  std::thread thread_;
};

}  // namespace engine::web_detail

/*
 * Checks a cache that keeps local copies of bundles, each found by its source location together
 * with a hash given by the caller. Every test writes a one-word bundle as the source, opens it
 * through the cache and reads the word back. Because the word shows which bytes were served,
 * changing the source between opens reveals whether the kept copy or the source was used. Copies()
 * then shows what is left on disk.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/bundle/bundle_cache.h"
#include "engine/bundle/bundle_writer.h"
#include "engine/bundle/text_asset.h"
#include "engine/log.h"
#include "tests/assets/content_builder.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using assets_testing::Bytes;

// Equal texts must give equal bytes, because one test compares a rewritten copy with a freshly
// built bundle.
Bytes BundleSaying(const std::string& text) {
  engine::BundleWriter writer;
  writer.Add(engine::AssetKind::Text, "word", assets_testing::ToBytes(text));
  return writer.Finish();
}

// Both have the accepted form of 32 lower-case hexadecimal characters. Neither is computed from
// bundle bytes, so a test can change the source while keeping its hash.
const std::string kFirst(32, '1');
const std::string kSecond(32, '2');

class BundleCacheTest : public ::testing::Test {
 protected:
  // Neither the cache folder nor the source exists yet. The source goes in a sibling folder, so
  // Copies() never counts it.
  BundleCacheTest() : cache_(dir_.path() / "cache") {
    source_ = (dir_.path() / "space" / "lobby_ui.bundle").string();
  }
  void WriteSource(const std::string& text) {
    assets_testing::WriteFile(source_, BundleSaying(text));
  }
  // The text of the bundle opened through the cache, or the open's error.
  std::string OpenText(const std::string& hash, const std::string& location = {}) {
    auto opened = cache_.Open(location.empty() ? source_ : location, hash);
    // The prefix keeps a failed open from being mistaken for a word, while the reason stays
    // searchable.
    if (!opened.bundle) return "error: " + opened.error;
    return std::string(opened.bundle->Load<engine::TextAsset>("word")->text());
  }
  std::vector<fs::path> Copies() const {
    std::vector<fs::path> found;
    std::error_code ec;
    // With the error code, a cache folder that does not exist yields an empty walk instead of an
    // exception.
    for (auto& entry : fs::recursive_directory_iterator(cache_.root(), ec))
      if (entry.is_regular_file()) found.push_back(entry.path());
    return found;
  }

  testing_support::TempDir dir_;
  engine::BundleCache cache_;
  std::string source_;
  engine::ScopedLogCapture log_;
};

TEST_F(BundleCacheTest, SameHashServesTheKeptCopyEvenWhenTheSourceChanged) {
  WriteSource("old");
  EXPECT_EQ(OpenText(kFirst), "old");
  EXPECT_EQ(Copies(), std::vector<fs::path>{cache_.CopyPath(source_, kFirst)});
  WriteSource("new");
  EXPECT_EQ(OpenText(kFirst), "old");
}

TEST_F(BundleCacheTest, NewHashReadsTheSourceAgainAndReplacesTheOlderCopy) {
  WriteSource("old");
  OpenText(kFirst);
  WriteSource("new");
  EXPECT_EQ(OpenText(kSecond), "new");
  // Comparing the whole list proves two things: the copy for kSecond exists and the one for kFirst
  // is gone.
  EXPECT_EQ(Copies(), std::vector<fs::path>{cache_.CopyPath(source_, kSecond)});
}

TEST_F(BundleCacheTest, LocationsAreKeptApartAndFileLocationsAreLocal) {
  WriteSource("ui");
  const std::string other = (dir_.path() / "space" / "lobby_bg.bundle").string();
  assets_testing::WriteFile(other, BundleSaying("bg"));
  EXPECT_EQ(OpenText(kFirst), "ui");
  // Uses the same hash as the other location on purpose, so only the location can keep the two
  // copies apart.
  EXPECT_EQ(OpenText(kFirst, "file://" + other), "bg");
  // Opening the second location must not evict the first, unlike a new hash for the same location.
  EXPECT_EQ(OpenText(kFirst), "ui");
  EXPECT_EQ(Copies().size(), 2u);
}

TEST_F(BundleCacheTest, DamagedCopyIsDroppedAndTheSourceReadAgain) {
  WriteSource("old");
  OpenText(kFirst);
  assets_testing::WriteFile(cache_.CopyPath(source_, kFirst), "damaged");
  // The source now differs from the copy that was damaged, so "new" can only come from reading the
  // source again.
  WriteSource("new");
  EXPECT_EQ(OpenText(kFirst), "new");
  EXPECT_TRUE(
      log_->Contains(engine::LogLevel::Warning, "cached copy of " + source_ + " is dropped"));
  EXPECT_EQ(assets_testing::ReadBytes(cache_.CopyPath(source_, kFirst)), BundleSaying("new"));
}

TEST_F(BundleCacheTest, FailedOpensReportWhyAndCacheNothing) {
  // The source has not been written yet, so this open fails on the absent file.
  EXPECT_NE(OpenText(kFirst).find("does not exist"), std::string::npos);
  assets_testing::WriteFile(source_, "not a bundle");
  EXPECT_NE(OpenText(kFirst).find("is not a bundle archive"), std::string::npos);
  WriteSource("fine");
  // The source is valid by now, which leaves the malformed hash as the only reason to fail.
  EXPECT_NE(OpenText("../../etc").find("is not 32 lower-case hexadecimal characters"),
            std::string::npos);
  EXPECT_TRUE(Copies().empty());
}

TEST_F(BundleCacheTest, UnwritableCacheStillOpensTheBundle) {
  WriteSource("fine");
  // A plain file occupies the cache root, so no folder or copy can be created under it.
  assets_testing::WriteFile(dir_.path() / "cache", "a file where the cache folder should be");
  EXPECT_EQ(OpenText(kFirst), "fine");
  EXPECT_TRUE(log_->Contains(engine::LogLevel::Warning, "is not cached"));
}

TEST_F(BundleCacheTest, AsyncOpenCompletesOnALaterPoll) {
  WriteSource("async");
  auto open = cache_.OpenAsync(source_, kFirst);
  // The first poll must report unfinished, however fast the work is. The result is read only once
  // done() has returned true.
  EXPECT_FALSE(open->done());
  while (!open->done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(open->result().bundle) << open->result().error;
  EXPECT_EQ(open->result().bundle->Load<engine::TextAsset>("word")->text(), "async");
}

}  // namespace

/*
 * Tests opening bundles and loading their assets, directly and through polled operations, and then
 * the refusal of malformed archives. Most of the loading tests share SampleBundle(), whose one
 * undecodable image shows that damage to an asset stays confined to that asset. Faults in the
 * archive's structure or index must fail the open itself, and the table of bad bundles pairs each
 * such input with a fragment of the expected error. Damage to an entry's bytes is different: the
 * bundle opens, and the load of that asset fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "engine/bundle/bundle.h"
#include "engine/bundle/bundle_format.h"
#include "engine/bundle/bundle_writer.h"
#include "engine/bundle/text_asset.h"
#include "engine/bundle/texture_asset.h"
#include "engine/bundle/zip_writer.h"
#include "engine/log.h"
#include "tests/assets/content_builder.h"
#include "tests/support/temp_dir.h"

namespace {

using assets_testing::Bytes;
using assets_testing::ToBytes;
using engine::AssetKind;
using engine::Bundle;

// A bundle with two texts, a texture and an image that does not decode.
Bytes SampleBundle() {
  engine::BundleWriter writer;
  // "b" is added before "a" so that a test can tell index order from the order of adding.
  writer.Add(AssetKind::Text, "b", ToBytes("second"));
  writer.Add(AssetKind::Text, "a", ToBytes("first"));
  writer.Add(AssetKind::Texture, "cards", assets_testing::Png(4, 2));
  // Begins with a valid PNG signature, so the bundle opens and the failure appears only when the
  // image is decoded.
  writer.Add(AssetKind::Texture, "broken", ToBytes("\x89PNG\r\n\x1a\n not really"));
  return writer.Finish();
}

// Polls an operation as the frame loop does, one poll per "frame"; returns the polls it took.
template <class Operation>
int PollUntilDone(Operation& operation) {
  // Counts the call that returns true as well: done at once gives 1, and one unfinished poll
  // before completion gives 2. A result of at least 2 therefore proves that the first poll did not
  // complete the operation.
  int polls = 1;
  while (!operation.done()) {
    ++polls;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return polls;
}

class BundleTest : public ::testing::Test {
 protected:
  std::shared_ptr<Bundle> OpenSample() {
    return Bundle::OpenMemory(SampleBundle(), "sample.bundle");
  }
  engine::ScopedLogCapture log_;
  testing_support::TempDir dir_;
};

TEST_F(BundleTest, LoadsListedAssetsAndGivesEmptyForAbsentOnesWithoutLogging) {
  auto bundle = OpenSample();
  ASSERT_TRUE(bundle);
  auto text = bundle->Load<engine::TextAsset>("a");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "first");
  EXPECT_EQ(text->name(), "a");
  EXPECT_FALSE(bundle->Load(AssetKind::Text, "missing"));
  EXPECT_FALSE(bundle->Load(AssetKind::Template, "a"));  // the name exists, but as another kind
  EXPECT_TRUE(log_->Lines().empty());
}

TEST_F(BundleTest, LoadingTwiceGivesTheSameObjectWhileItIsHeld) {
  auto bundle = OpenSample();
  auto first = bundle->Load(AssetKind::Texture, "cards");
  EXPECT_EQ(first, bundle->Load(AssetKind::Texture, "cards"));
  // The id is kept because a new object could reuse the freed address, which would make a pointer
  // comparison unreliable.
  const int id = first->instance_id();
  // Drops the reference the test holds. The bundle must not keep the texture alive, so the next
  // load has to build a new object.
  first.reset();
  EXPECT_NE(bundle->Load(AssetKind::Texture, "cards")->instance_id(), id);
}

TEST_F(BundleTest, LoadAllGivesEveryAssetOfTheKindInIndexOrderAndSkipsDamagedOnes) {
  auto bundle = OpenSample();
  auto texts = bundle->LoadAll<engine::TextAsset>();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->name(), "a");
  EXPECT_EQ(texts[1]->name(), "b");
  auto textures = bundle->LoadAll(AssetKind::Texture);
  // The sample has two textures. The broken one is left out of the list and logged, and does not
  // end the whole load.
  ASSERT_EQ(textures.size(), 1u);
  EXPECT_EQ(textures[0]->name(), "cards");
  EXPECT_TRUE(log_->Contains(engine::LogLevel::Error, "texture 'broken' cannot be loaded"));
  EXPECT_TRUE(bundle->LoadAll(AssetKind::Font).empty());
}

TEST_F(BundleTest, DamagedAssetIsEmptyWithAnErrorNamingBundleAndAsset) {
  auto bundle = OpenSample();
  EXPECT_FALSE(bundle->Load(AssetKind::Texture, "broken"));
  EXPECT_TRUE(
      log_->Contains(engine::LogLevel::Error, "sample.bundle: texture 'broken' cannot be loaded"));
  EXPECT_TRUE(bundle->Load(AssetKind::Texture, "cards"));  // the rest of the bundle still serves
}

TEST_F(BundleTest, UnloadKeepingAssetsLeavesThemUsableButRefusesLaterLoads) {
  auto bundle = OpenSample();
  auto text = bundle->Load<engine::TextAsset>("a");
  engine::Ref<engine::TextAsset> ref(text);
  bundle->Unload(false);
  EXPECT_TRUE(bundle->unloaded());
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref->text(), "first");
  // "b" is in the bundle, so the empty result comes from the unload. Unlike an absent asset, this
  // case logs a warning.
  EXPECT_FALSE(bundle->Load(AssetKind::Text, "b"));
  EXPECT_TRUE(log_->Contains(engine::LogLevel::Warning, "is unloaded"));
}

TEST_F(BundleTest, UnloadDestroyingAssetsEmptiesEveryRefToThem) {
  auto bundle = OpenSample();
  auto text = bundle->Load<engine::TextAsset>("a");
  auto texture = bundle->Load<engine::TextureAsset>("cards");
  // The shared pointers above still own both objects when the bundle unloads. The refs must
  // therefore go empty because the assets are marked destroyed, not because their memory was
  // freed.
  engine::Ref<engine::TextAsset> text_ref(text);
  engine::Ref<engine::TextureAsset> texture_ref(texture);
  bundle->Unload(true);
  EXPECT_FALSE(text_ref);
  EXPECT_FALSE(texture_ref);
  EXPECT_TRUE(text->destroyed());
}

TEST_F(BundleTest, AsyncLoadsCompleteOnALaterPoll) {
  auto bundle = OpenSample();
  auto one = bundle->LoadAsync(AssetKind::Text, "b");
  auto absent = bundle->LoadAsync(AssetKind::Text, "missing");
  auto all = bundle->LoadAllAsync(AssetKind::Text);
  EXPECT_GE(PollUntilDone(*one), 2);
  // An absent asset also has to complete, with an empty result, or this loop would never end.
  PollUntilDone(*absent);
  PollUntilDone(*all);
  ASSERT_TRUE(one->result());
  // The asynchronous result has the general asset type. The cast relies on the load having asked
  // for a text.
  EXPECT_EQ(std::static_pointer_cast<engine::TextAsset>(one->result())->text(), "second");
  EXPECT_FALSE(absent->result());
  EXPECT_EQ(all->result().size(), 2u);
}

TEST_F(BundleTest, AsyncOpenReadsTheFileOnAWorkerAndReportsFailuresAsText) {
  const auto file = assets_testing::WriteFile(dir_.path() / "sample.bundle", SampleBundle());
  for (const std::string& location :
       std::vector<std::string>{file.string(), "file://" + file.string()}) {
    auto open = Bundle::OpenAsync(location);
    EXPECT_GE(PollUntilDone(*open), 2);
    ASSERT_TRUE(open->result().bundle) << open->result().error;
    EXPECT_TRUE(open->result().bundle->Contains(AssetKind::Text, "a"));
  }
  auto missing = Bundle::OpenAsync((dir_.path() / "none.bundle").string());
  PollUntilDone(*missing);
  EXPECT_FALSE(missing->result().bundle);
  EXPECT_NE(missing->result().error.find("none.bundle"), std::string::npos);
  auto remote = Bundle::OpenAsync("http://example.invalid/a.bundle");
  PollUntilDone(*remote);
  EXPECT_NE(remote->result().error.find("not a local file"), std::string::npos);
  EXPECT_TRUE(log_->Lines().empty());  // the asynchronous path leaves reporting to its caller
}

TEST_F(BundleTest, StoredBytesAreTheAssetsBytesUndecoded) {
  auto bundle = OpenSample();
  EXPECT_EQ(bundle->ReadStoredBytes(AssetKind::Text, "b"), ToBytes("second"));
  EXPECT_FALSE(bundle->ReadStoredBytes(AssetKind::Text, "missing"));
}

// ---- bad input: every case is refused at open, with an error line saying why ----

struct BadBundle {
  // Becomes part of the test's name, so it must be unique in the table and use only characters
  // that GoogleTest accepts there.
  const char* label;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  Bytes (*make)();
  const char* logged;  // a fragment of the error line
};

// Writes entries under exactly the given names, which lets a case build archives with an absent
// index or with unacceptable paths.
Bytes ZipOf(std::vector<std::pair<std::string, Bytes>> entries) {
  engine::ZipWriter zip;
  for (auto& [name, bytes] : entries) zip.Add(name, bytes, true);
  return zip.Finish();
}

// Builds an index in the accepted format with one text asset "x", leaving the entry path as the
// only variable.
Bytes IndexNaming(const std::string& entry) {
  return ToBytes(R"({"format": 1, "assets": [{"name": "x", "kind": "text", "entry": ")" + entry +
                 R"("}]})");
}

// Each case aims at one check and keeps the rest acceptable where it can, so that the expected
// message identifies the check. Empty input is expected to fail for lack of an index, not as a bad
// archive.
const BadBundle kBadBundles[] = {
    {"Empty", [] { return Bytes{}; }, "has no index.json"},
    {"NotAZip", [] { return ToBytes("just some text that is no archive at all"); },
     "is not a bundle archive"},
    {"Truncated",
     [] {
       Bytes bytes = SampleBundle();
       // A ZIP keeps its directory at the end, so cutting off the second half removes it.
       bytes.resize(bytes.size() / 2);
       return bytes;
     },
     "is not a bundle archive"},
    {"CentralDirectoryDamaged",
     [] {
       Bytes bytes = SampleBundle();
       // Without an archive comment, the ZIP end record takes the last 22 bytes. The loop changes
       // the 18 bytes before it, from size - 40 up to size - 22, which belong to the central
       // directory, and leaves the end record intact.
       for (std::size_t i = bytes.size() - 40; i < bytes.size() - 22; ++i) bytes[i] ^= 0x5a;
       return bytes;
     },
     "is not a bundle archive"},
    {"NoIndex",
     [] {
       return ZipOf({{"text/a", ToBytes("x")}});
     },
     "has no index.json"},
    {"IndexNotJson",
     [] {
       return ZipOf({{"index.json", ToBytes("{not json")}});
     },
     "not valid JSON"},
    {"IndexWrongFormat",
     [] {
       return ZipOf({{"index.json", ToBytes(R"({"format": 7})")}});
     },
     "format 7"},
    {"IndexNamesAbsentEntry",
     [] {
       return ZipOf({{"index.json", IndexNaming("text/gone")}});
     },
     "names the absent entry 'text/gone'"},
    {"IndexNamesItself",
     [] {
       // The archive does contain index.json, yet the index may not offer itself as an asset, so
       // it counts as absent.
       return ZipOf({{"index.json", IndexNaming("index.json")}});
     },
     "names the absent entry"},
    {"IndexUnknownKind",
     [] {
       // Entry "e" is present, which leaves the kind as the only fault.
       return ZipOf(
           {{"index.json",
             ToBytes(R"({"format": 1, "assets": [{"name": "x", "kind": "movie", "entry": "e"}]})")},
            {"e", ToBytes("x")}});
     },
     "unknown kind 'movie'"},
    {"IndexListsAssetTwice",
     [] {
       return ZipOf(
           {{"index.json",
             ToBytes(R"({"format": 1, "assets": [{"name": "x", "kind": "text", "entry": "e"},
                                                           {"name": "x", "kind": "text", "entry": "e"}]})")},
            {"e", ToBytes("x")}});
     },
     "listed twice"},
    {"EntryClimbsOut",
     [] {
       // The entry exists under the very name the index gives, so the path must be what is
       // refused.
       return ZipOf({{"index.json", IndexNaming("../x")}, {"../x", ToBytes("x")}});
     },
     "climbs out of its folder"},
    {"EntryClimbsOutLater",
     [] {
       // The index names only the harmless "a", so entries it does not mention are checked too.
       // The path enters "text", returns to the top with the first "..", and leaves with the
       // second.
       return ZipOf({{"index.json", IndexNaming("a")}, {"a", {}}, {"text/../../x", {}}});
     },
     "climbs out of its folder"},
    {"EntryAbsolute",
     [] {
       return ZipOf({{"index.json", IndexNaming("/etc/x")}, {"/etc/x", ToBytes("x")}});
     },
     "is an absolute path"},
    {"EntryWithBackslash",
     [] {
       return ZipOf({{"index.json", IndexNaming("a\\b")}, {"a\\b", ToBytes("x")}});
     },
     "contains a back-slash"},
    {"EntryOversized",
     [] {
       // One byte more than the limit, the smallest size that must be refused.
       return ZipOf(
           {{"index.json", IndexNaming("big")}, {"big", Bytes(engine::kMaxEntryBytes + 1, 0)}});
     },
     "over the limit"},
};

class BadBundleTest : public ::testing::TestWithParam<BadBundle> {};

TEST_P(BadBundleTest, IsRefusedWithAnErrorLine) {
  engine::ScopedLogCapture log;
  EXPECT_FALSE(Bundle::OpenMemory(GetParam().make(), "bad.bundle"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "bundle bad.bundle")) << log->Lines().size();
  // If the expected fragment is absent, the failure message shows the last logged line, or nothing
  // when the log is empty.
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, GetParam().logged))
      << (log->Lines().empty() ? "" : log->Lines().back().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadBundleTest, ::testing::ValuesIn(kBadBundles),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(BundleDamageTest, EntryWhoseBytesDoNotMatchTheirChecksumLoadsEmptyWithAnError) {
  engine::BundleWriter writer;
  writer.Add(AssetKind::Texture, "cards", assets_testing::Png(4, 4));  // stored, not deflated
  Bytes bytes = writer.Finish();
  const std::string marker = "IDAT";  // inside the stored PNG: flip a byte after it
  auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
  ASSERT_NE(at, bytes.end());
  // The match covers at[0] to at[3], and the two-byte zlib header follows in at[4] and at[5].
  // at[6] is thus the first byte of compressed pixel data, and changing it leaves the ZIP
  // structure intact.
  at[6] ^= 0xff;
  engine::ScopedLogCapture log;
  auto bundle = Bundle::OpenMemory(bytes, "crc.bundle");
  // Opening must succeed: the checksum mismatch is reported when the asset is loaded.
  ASSERT_TRUE(bundle);
  EXPECT_FALSE(bundle->Load(AssetKind::Texture, "cards"));
  EXPECT_TRUE(
      log->Contains(engine::LogLevel::Error, "crc.bundle: texture 'cards' cannot be loaded"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "is damaged"));
}

}  // namespace

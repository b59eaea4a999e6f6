/*
 * Packs manifest documents into a bundle in memory, loads them back and checks the answers: names
 * in their given order, all dependencies of a bundle, and hashes. Good documents come from
 * ManifestAsset::Encode; bad ones are put together as text by Doc and Entry, so that they can hold
 * faults. ThroughBundle is the shared path for both and gives null when a document is refused,
 * with the reason in the log.
 */
#include <gtest/gtest.h>

#include "engine/bundle/bundle.h"
#include "engine/bundle/bundle_format.h"
#include "engine/bundle/bundle_writer.h"
#include "engine/bundle/manifest_asset.h"
#include "engine/log.h"
#include "tests/assets/content_builder.h"

namespace {

using engine::ManifestAsset;
using Strings = std::vector<std::string>;

// A hash of the accepted form, 32 lower-case hexadecimal digits, as long as the digit passed is
// one of 0-9 or a-f.
std::string Hash(char digit) {
  return std::string(32, digit);
}

// The manifest read back from a manifest bundle, as the shell reads it.
std::shared_ptr<ManifestAsset> ThroughBundle(const std::string& document) {
  engine::BundleWriter writer;
  // The name has to be the one the load below asks for.
  writer.Add(engine::AssetKind::Manifest, std::string(engine::kManifestAssetName),
             assets_testing::ToBytes(document));
  auto bundle = engine::Bundle::OpenMemory(writer.Finish(), "Lobby.bundle");
  // Null covers both failures: a bundle that does not open and a manifest that is refused.
  return bundle ? bundle->Load<ManifestAsset>(engine::kManifestAssetName) : nullptr;
}

TEST(ManifestTest, AnswersNamesInOrderDependenciesAndHashes) {
  // a needs b and c; b needs d; c needs d and e: a diamond below a.
  const std::vector<ManifestAsset::Entry> entries = {
      {"lobby_e.bundle", Hash('e'), {}},
      {"lobby_a.bundle", Hash('a'), {"lobby_b.bundle", "lobby_c.bundle"}},
      {"lobby_d.bundle", Hash('d'), {}},
      {"lobby_c.bundle", Hash('c'), {"lobby_d.bundle", "lobby_e.bundle"}},
      {"lobby_b.bundle", Hash('b'), {"lobby_d.bundle"}},
  };
  auto manifest = ThroughBundle(ManifestAsset::Encode(entries));
  ASSERT_TRUE(manifest);
  // Names come back in the order of the entries, not sorted.
  EXPECT_EQ(manifest->bundle_names(), (Strings{"lobby_e.bundle", "lobby_a.bundle", "lobby_d.bundle",
                                               "lobby_c.bundle", "lobby_b.bundle"}));
  // Walking from a: b needs d, which gives d, b; then c needs d, already listed, and e, which
  // gives e, c. The shared d appears once.
  EXPECT_EQ(manifest->AllDependencies("lobby_a.bundle"),
            (Strings{"lobby_d.bundle", "lobby_b.bundle", "lobby_e.bundle", "lobby_c.bundle"}));
  EXPECT_EQ(manifest->AllDependencies("lobby_c.bundle"),
            (Strings{"lobby_d.bundle", "lobby_e.bundle"}));
  EXPECT_TRUE(manifest->AllDependencies("lobby_d.bundle").empty());
  // An unknown bundle is answered like one without dependencies, and below with an empty hash.
  EXPECT_TRUE(manifest->AllDependencies("lobby_x.bundle").empty());
  EXPECT_EQ(manifest->Hash("lobby_c.bundle"), Hash('c'));
  EXPECT_EQ(manifest->Hash("lobby_x.bundle"), "");
}

// Fixes the exact text: no blanks and the keys in alphabetical order. Equal entries must give
// equal bytes, or the hash of the manifest bundle would change without cause.
TEST(ManifestTest, EncodingIsStable) {
  const std::vector<ManifestAsset::Entry> entries = {{"lua/lua.bundle", Hash('1'), {}}};
  EXPECT_EQ(
      ManifestAsset::Encode(entries),
      R"({"bundles":[{"dependencies":[],"hash":"11111111111111111111111111111111","name":"lua/lua.bundle"}],"format":1})");
}

TEST(ManifestTest, LongDependencyChainIsWalkedWithoutRecursion) {
  std::vector<ManifestAsset::Entry> entries;
  const int length = 20000;
  // Each bundle needs the next one, b0 needs b1 and so on, and the last, b19999, needs none.
  for (int i = 0; i < length; ++i)
    entries.push_back({"b" + std::to_string(i), Hash('0'),
                       i + 1 < length ? Strings{"b" + std::to_string(i + 1)} : Strings{}});
  auto manifest = ThroughBundle(ManifestAsset::Encode(entries));
  ASSERT_TRUE(manifest);
  const Strings all = manifest->AllDependencies("b0");
  // All bundles but b0 itself, 19999 names, with the deepest dependency first.
  ASSERT_EQ(all.size(), static_cast<std::size_t>(length - 1));
  EXPECT_EQ(all.front(), "b" + std::to_string(length - 1));
  EXPECT_EQ(all.back(), "b1");
}

struct BadManifest {
  const char* label;
  std::string document;
  // A part of the logged error.
  const char* logged;
};

// Takes the entries as ready JSON text, joined with commas by the caller.
std::string Doc(const std::string& bundles) {
  return R"({"format": 1, "bundles": [)" + bundles + "]}";
}
// The dependencies go in as raw JSON, so the caller writes the quotes. That is how the
// DependencyNotText row can pass a bare 1.
std::string Entry(const std::string& name, const std::string& deps,
                  const std::string& hash = Hash('a')) {
  return R"({"name": ")" + name + R"(", "hash": ")" + hash + R"(", "dependencies": [)" + deps +
         "]}";
}

// In the Cycle row a leads into the loop but is not part of it, so the message names just b -> c
// -> b.
const BadManifest kBadManifests[] = {
    {"MissingDependency", Doc(Entry("a", R"("b")")), "depends on 'b', which is not listed"},
    {"SelfDependency", Doc(Entry("a", R"("a")")), "dependency cycle: a -> a"},
    {"Cycle", Doc(Entry("a", R"("b")") + "," + Entry("b", R"("c")") + "," + Entry("c", R"("b")")),
     "dependency cycle: b -> c -> b"},
    {"NameTwice", Doc(Entry("a", "") + "," + Entry("a", "")), "bundle 'a' is listed twice"},
    {"HashTooShort", Doc(Entry("a", "", "abc")), "malformed hash 'abc'"},
    {"HashUpperCase", Doc(Entry("a", "", std::string(32, 'A'))), "malformed hash"},
    {"NameClimbsOut", Doc(Entry("../a", "")), "climbs out of its folder"},
    {"NameAbsolute", Doc(Entry("/a", "")), "is an absolute path"},
    {"DependencyNotText", Doc(Entry("a", "1")), "dependency that is not a text"},
    {"WrongFormat", R"({"format": 2, "bundles": []})", "manifest format 2 is not supported"},
    {"NotAnObject", "[]", "a manifest must be a JSON object"},
    {"NotJson", "{", "not valid JSON"},
};

class BadManifestTest : public ::testing::TestWithParam<BadManifest> {};

TEST_P(BadManifestTest, LoadsEmptyWithAnErrorSayingWhy) {
  // Must exist before the load, as the reason for a refusal is only found in the log.
  engine::ScopedLogCapture log;
  EXPECT_FALSE(ThroughBundle(GetParam().document));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "manifest 'manifest' cannot be loaded"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, GetParam().logged))
      << (log->Lines().empty() ? "" : log->Lines().back().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadManifestTest, ::testing::ValuesIn(kBadManifests),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

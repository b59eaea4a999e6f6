// Makes the seed corpora of the asset fuzz targets with hallpack: the bundles of the sample
// space for the bundle reader, its manifest document for the manifest parser, and the stored
// bytes of its assets for the decoder of each kind.
#include <filesystem>
#include <iostream>
#include <sstream>

#include "engine/bundle/bundle.h"
#include "engine/bundle/bundle_format.h"
#include "tests/assets/content_builder.h"
#include "tools/hallpack/hallpack.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc != 2) {
    std::cerr << "usage: make_fuzz_seeds OUTPUT_FOLDER\n";
    return 2;
  }
  const fs::path output = argv[1];
  const fs::path work = output / "work";
  fs::remove_all(output);
  assets_testing::WriteSampleSpace(work / "source" / "Lobby");
  std::ostringstream progress;
  const std::vector<std::string> args = {
      (work / "source" / "Lobby").string(), "--version", "1.0", "--shipped",
      (work / "packed").string(),           "--quiet"};
  if (const int status = hallpack::Run(args, progress, std::cerr); status != 0) return status;
  fs::create_directories(output / "bundle_reader");
  fs::create_directories(output / "manifest_parser");
  for (const auto& entry : fs::recursive_directory_iterator(work / "packed" / "Lobby")) {
    if (entry.path().extension() != engine::kBundleExtension) continue;
    const std::string relative = entry.path().lexically_relative(work / "packed").generic_string();
    std::string flat = relative;
    for (char& c : flat)
      if (c == '/') c = '_';
    fs::copy_file(entry.path(), output / "bundle_reader" / flat);
    // Each asset's stored bytes seed the decoder of its kind (a folder named after the kind).
    auto bundle = engine::Bundle::OpenMemory(assets_testing::ReadBytes(entry.path()), flat);
    if (!bundle) return 1;
    for (engine::AssetKind kind : engine::kAllAssetKinds) {
      const fs::path folder = output / std::string(engine::AssetKindName(kind));
      for (const std::string& name : bundle->AssetNames(kind)) {
        const auto bytes = bundle->ReadStoredBytes(kind, name);
        if (!bytes) return 1;
        fs::create_directories(folder);
        assets_testing::WriteFile(folder / (flat + "_" + name), *bytes);
      }
    }
  }
  auto manifest = engine::Bundle::OpenMemory(
      assets_testing::ReadBytes(work / "packed" / "Lobby" /
                                ("Lobby" + std::string(engine::kBundleExtension))),
      "Lobby.bundle");
  const auto document =
      manifest ? manifest->ReadStoredBytes(engine::AssetKind::Manifest, engine::kManifestAssetName)
               : std::nullopt;
  if (!document) {
    std::cerr << "make_fuzz_seeds: the packed space has no manifest\n";
    return 1;
  }
  assets_testing::WriteFile(output / "manifest_parser" / "manifest.json", *document);
  fs::remove_all(work);
  return 0;
}

#pragma once

#include <filesystem>

#include "tools/hallpack/space_packer.h"

namespace hallpack {

// Writes a packed space as the folder <parent>/<space>/, replacing what an earlier run left
// there: the files are written to a fresh folder beside it first, which then takes its place, so
// a failed run leaves the earlier tree whole and a finished one holds no stale files. Every path
// is checked to stay inside the folder. Throws std::runtime_error naming the path.
void WriteSpaceFolder(const PackedSpace& space, const std::filesystem::path& parent);

// Writes every file below `shipped` into the application package `package` (a zip archive)
// under "assets/", in path order, as the phone's installed package holds the shipped content.
// The archive is written to a temporary file and renamed, so it is never half-written.
void WritePackage(const std::filesystem::path& shipped, const std::filesystem::path& package);

}  // namespace hallpack

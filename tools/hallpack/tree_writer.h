#pragma once

#include <filesystem>

#include "tools/hallpack/space_packer.h"

namespace hallpack {

// Writes a packed space as the folder <parent>/<space>/, replacing what an earlier run left
// there: the files are written to a fresh folder beside it first, which then takes its place, so
// a failed run leaves the earlier tree whole and a finished one holds no stale files. Every path
// is checked to stay inside the folder. Throws std::runtime_error naming the path.
void WriteSpaceFolder(const PackedSpace& space, const std::filesystem::path& parent);

}  // namespace hallpack

#include "tools/hallpack/hallpack.h"

#include <exception>
#include <vector>

#include "tools/hallpack/options.h"
#include "tools/hallpack/space_check.h"
#include "tools/hallpack/space_packer.h"
#include "tools/hallpack/space_source.h"
#include "tools/hallpack/tree_writer.h"

namespace hallpack {

int Run(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  Options options;
  try {
    options = ParseOptions(args);
  } catch (const UsageError& e) {
    err << "hallpack: " << e.what() << " (see --help)\n";
    return 2;
  }
  if (options.help) {
    out << UsageText();
    return 0;
  }
  try {
    // Nothing is packed from a source with anything wrong: every problem is told at once.
    const std::vector<Problem> problems = CheckSpace(options.source, options.space);
    for (const Problem& problem : problems) err << "hallpack: " << problem.Text() << '\n';
    if (!problems.empty()) {
      if (problems.size() > 1)
        err << "hallpack: " << problems.size() << " problems in " << options.source.string()
            << '\n';
      return 1;
    }
    if (options.check) {
      if (!options.quiet) out << options.source.string() << ": no problems found\n";
      return 0;
    }
    const SpaceSource source = ScanSpace(options.source, options.space);
    Progress progress;
    if (!options.quiet)
      progress = [&out](std::string_view line) { out << line << '\n' << std::flush; };
    const PackedSpace packed = PackSpace(source, options.version, progress);
    if (options.shipped) WriteSpaceFolder(packed, *options.shipped);
    if (options.package) WritePackage(*options.shipped, *options.package);
    if (options.server)
      for (const std::string& platform : options.platforms)
        WriteSpaceFolder(packed, *options.server / platform);
    if (!options.quiet)
      out << "packed " << packed.files.size() << " files of " << packed.space << '\n';
    return 0;
  } catch (const std::exception& e) {
    err << "hallpack: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace hallpack

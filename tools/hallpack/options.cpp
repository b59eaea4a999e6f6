#include "tools/hallpack/options.h"

#include <algorithm>

#include "content/file_list.h"

namespace hallpack {
namespace {

// Both the accepted values of --platform and the default list.
constexpr const char* kPlatforms[] = {"Android", "iOS"};

}  // namespace

std::string UsageText() {
  return "usage: hallpack SOURCE --version V [--shipped DIR] [--server DIR] [options]\n"
         "       hallpack --check SOURCE\n"
         "\n"
         "Packs a game space's source folder into its bundles, manifest, script bundles and\n"
         "file list (see docs/content-format.md). The source is checked first, as --check does:\n"
         "nothing is written while anything is wrong.\n"
         "\n"
         "  SOURCE           the space's source folder; its name is the space's name\n"
         "  --version V      the content version written in the file list (like 1.0)\n"
         "  --shipped DIR    lay out the shipped-content tree: DIR/<space>/\n"
         "  --package FILE   then write everything in the --shipped folder as an\n"
         "                   application package: FILE, a zip holding it under assets/\n"
         "  --server DIR     lay out the update-server tree: DIR/<platform>/<space>/\n"
         "  --platform P     a platform folder of the server tree, Android or iOS; may be\n"
         "                   given more than once (default: both)\n"
         "  --space NAME     the space's name, when it differs from the folder's\n"
         "  --check          only check SOURCE: compile every script, decode every asset,\n"
         "                   look up what each names; one line per problem, status 1 if any\n"
         "  --quiet          no progress lines\n"
         "  --help           this text\n";
}

Options ParseOptions(std::span<const std::string> args) {
  Options options;
  bool have_source = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size() || args[i + 1].starts_with("--"))
        throw UsageError("option '" + arg + "' needs a value");
      if (args[i + 1].empty()) throw UsageError("option '" + arg + "' has an empty value");
      return args[++i];
    };
    if (arg == "--help") {
      options.help = true;
    } else if (arg == "--check") {
      options.check = true;
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--version") {
      options.version = value();
      // The device must read back what is written, by the same rule.
      if (!content::ParseVersion(options.version))
        throw UsageError(
            "option '--version' must be a decimal number like 1.0, small enough "
            "for the device to compare, not '" +
            options.version + "'");
    } else if (arg == "--shipped") {
      options.shipped = value();
    } else if (arg == "--package") {
      options.package = value();
    } else if (arg == "--server") {
      options.server = value();
    } else if (arg == "--space") {
      options.space = value();
    } else if (arg == "--platform") {
      const std::string& platform = value();
      if (std::find(std::begin(kPlatforms), std::end(kPlatforms), platform) == std::end(kPlatforms))
        throw UsageError("option '--platform' must be Android or iOS, not '" + platform + "'");
      if (std::find(options.platforms.begin(), options.platforms.end(), platform) ==
          options.platforms.end())
        options.platforms.push_back(platform);
    } else if (arg.starts_with("-")) {
      throw UsageError("unknown option '" + arg + "'");
    } else if (have_source) {
      throw UsageError("unexpected argument '" + arg +
                       "': only one source folder is packed at a time");
    } else {
      options.source = arg;
      have_source = true;
    }
  }
  if (options.help) return options;
  if (!have_source) throw UsageError("missing the source folder");
  if (options.check) {
    if (!options.version.empty() || options.shipped || options.server || options.package ||
        !options.platforms.empty())
      throw UsageError("option '--check' packs nothing: leave out the output options");
  } else if (options.version.empty())
    throw UsageError("missing option '--version'");
  if (!options.check && !options.shipped && !options.server)
    throw UsageError("missing option '--shipped' or '--server'");
  if (options.package && !options.shipped) throw UsageError("option '--package' needs '--shipped'");
  if (!options.platforms.empty() && !options.server)
    throw UsageError("option '--platform' needs '--server'");
  if (options.platforms.empty())
    options.platforms.assign(std::begin(kPlatforms), std::end(kPlatforms));
  if (options.space.empty()) {
    std::error_code ec;
    const auto full = std::filesystem::weakly_canonical(options.source, ec);
    options.space = (ec ? options.source : full).filename().string();
  }
  return options;
}

}  // namespace hallpack

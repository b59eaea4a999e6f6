#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/bundle/bundle.h"
#include "engine/bundle/bundle_format.h"
#include "engine/bundle/content_hash.h"
#include "engine/bundle/manifest_asset.h"
#include "engine/bundle/model_asset.h"
#include "engine/bundle/sprite_asset.h"
#include "engine/bundle/text_asset.h"
#include "engine/log.h"
#include "tests/assets/content_builder.h"
#include "tests/support/temp_dir.h"
#include "tools/hallpack/hallpack.h"

namespace {

namespace fs = std::filesystem;
using assets_testing::Bytes;
using assets_testing::WriteFile;
using Strings = std::vector<std::string>;

// Every file below a folder: relative path -> bytes.
std::map<std::string, Bytes> Tree(const fs::path& folder) {
  // The map keeps paths in byte order, so capitals sort before small letters: Lobby.txt comes
  // ahead of lobby_common.bundle. The literal lists in the tests depend on this order.
  std::map<std::string, Bytes> files;
  // The iterator throws when the folder does not exist, so call this only on a tree that has been
  // written.
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[entry.path().lexically_relative(folder).generic_string()] =
          assets_testing::ReadBytes(entry.path());
  return files;
}

// What one run leaves behind: the exit status and the complete text of both streams.
struct RunResult {
  int status;
  std::string out;
  std::string err;
};

// Runs the packer with string streams in place of the console, so a test can compare its text
// exactly. The arguments start at the first real one, without a program name.
RunResult RunHallpack(const Strings& args) {
  std::ostringstream out, err;
  const int status = hallpack::Run(args, out, err);
  return {status, out.str(), err.str()};
}

// Gives each test a fresh sample space. The output folder is only named here, not created, which
// lets RefusalTest take its absence as proof that nothing was written.
class HallpackTest : public ::testing::Test {
 protected:
  HallpackTest() : source_(dir_.path() / "src" / "Lobby"), out_(dir_.path() / "out") {
    assets_testing::WriteSampleSpace(source_);
  }
  // Packs the sample space with a fixed version into out_. The extra options are added behind the
  // fixed ones, so a run without --shipped has to go through RunHallpack directly.
  RunResult Pack(Strings extra = {}) {
    Strings args = {source_.string(), "--version", "1.2", "--shipped", out_.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunHallpack(args);
  }
  // With no --space option the output folder takes its name from the source folder, hence Lobby.
  fs::path Space() const { return out_ / "Lobby"; }
  // Reads the whole file first and opens the bundle from memory, so no bundle keeps a file of the
  // output tree open while a test packs again.
  std::shared_ptr<engine::Bundle> OpenOutput(const std::string& file) {
    return engine::Bundle::OpenMemory(assets_testing::ReadBytes(Space() / file), file);
  }

  // Must stay the first member: members are initialized in the order of declaration, and source_
  // and out_ are both built from its path.
  testing_support::TempDir dir_;
  fs::path source_;
  fs::path out_;
};

TEST_F(HallpackTest, NamesEveryFileOfTheSpaceAsTheShellLooksThemUp) {
  const RunResult run = Pack();
  ASSERT_EQ(run.status, 0) << run.err;
  Strings files;
  for (const auto& [path, bytes] : Tree(Space())) files.push_back(path);
  // A folder such as ui becomes lobby_ui.bundle, with the space name in lower case, while the
  // manifest bundle and the file list keep the capital of Lobby. The config bundle has no source
  // folder; the packer makes it.
  EXPECT_EQ(files, (Strings{"Lobby.bundle", "Lobby.txt", "lobby_common.bundle",
                            "lobby_config.bundle", "lobby_sound.bundle", "lobby_ui.bundle",
                            "lua/lua.bundle", "lua/lua_base_util.bundle", "lua/lua_lobby.bundle"}));
  EXPECT_EQ(Tree(out_).size(), files.size());  // nothing beside the space folder
}

TEST_F(HallpackTest, SameSourceGivesTheSameBytes) {
  ASSERT_EQ(Pack().status, 0);
  // The second pack writes to the same place, so the first result has to be held in memory.
  const auto first = Tree(Space());
  // Newer time stamps and another run must not change a byte.
  for (const auto& entry : fs::recursive_directory_iterator(source_))
    fs::last_write_time(entry.path(), fs::file_time_type::clock::now() + std::chrono::hours(5));
  ASSERT_EQ(Pack().status, 0);
  EXPECT_EQ(Tree(Space()), first);
  // Nor does the order in which the file system happens to list the sources.
  const fs::path copy = dir_.path() / "copy" / "Lobby";
  // A recursive fs::copy creates the target folder but not its missing parents.
  fs::create_directories(copy.parent_path());
  // The copy is again called Lobby because the folder name goes into the names of the output
  // files; another name would change the tree for that reason alone.
  fs::copy(source_, copy, fs::copy_options::recursive);
  const fs::path other_out = dir_.path() / "out2";
  ASSERT_EQ(
      RunHallpack({copy.string(), "--version", "1.2", "--shipped", other_out.string()}).status, 0);
  EXPECT_EQ(Tree(other_out / "Lobby"), first);
}

TEST_F(HallpackTest, BundlesHoldTheSourceAssetsByKindAndName) {
  ASSERT_EQ(Pack().status, 0);
  auto common = OpenOutput("lobby_common.bundle");
  ASSERT_TRUE(common);
  auto ace = common->Load<engine::SpriteAsset>("ace");
  ASSERT_TRUE(ace);
  // This is the width of the whole image the sprite is cut from, which shows that loading a sprite
  // brings its texture along.
  EXPECT_EQ(ace->texture()->width(), 16);
  EXPECT_TRUE(common->Contains(engine::AssetKind::Template, "Card"));  // from a nested folder
  EXPECT_TRUE(common->Contains(engine::AssetKind::Font, "hall"));
  auto hero = common->Load<engine::ModelAsset>("hero");
  ASSERT_TRUE(hero);
  EXPECT_EQ(hero->nodes.size(), 3u);
  EXPECT_EQ(common->Load<engine::TextAsset>("notice")->text(), "欢迎\n");
  auto sound = OpenOutput("lobby_sound.bundle");
  // The names are expected in alphabetical order.
  EXPECT_EQ(sound->AssetNames(engine::AssetKind::AudioClip), (Strings{"click", "music"}));
}

TEST_F(HallpackTest, ScriptBundlesAndTheirConfigurationFollowTheLuaHostLayout) {
  ASSERT_EQ(Pack().status, 0);
  auto config = OpenOutput("lobby_config.bundle");
  ASSERT_TRUE(config);
  auto list = config->Load<engine::TextAsset>("LobbyLuaBundleConfig");
  ASSERT_TRUE(list);
  // One line for each script bundle, sorted, with a line end after the last one too.
  EXPECT_EQ(list->text(),
            "Lobby/lua/lua.bundle\nLobby/lua/lua_base_util.bundle\nLobby/lua/lua_lobby.bundle\n");
  // Each listed path is relative to the data path, and its key (the path without the space's
  // script folder and the extension) names the bundle the script loader looks in.
  std::istringstream lines{std::string(list->text())};
  // getline gives no extra empty line after the final line end, so the loop body sees just the
  // three paths.
  for (std::string line; std::getline(lines, line);) {
    ASSERT_TRUE(line.starts_with("Lobby/lua/")) << line;
    EXPECT_TRUE(fs::is_regular_file(out_ / line)) << line;
  }
  auto lobby = OpenOutput("lua/lua_lobby.bundle");
  // A script is stored as a text asset whose name keeps the .lua ending and gains .bytes, so
  // Lobby.lua is looked up as Lobby.lua.bytes.
  EXPECT_EQ(lobby->Load<engine::TextAsset>("Lobby.lua.bytes")->text(), "Lobby = {}\n");
  EXPECT_TRUE(OpenOutput("lua/lua.bundle")->Contains(engine::AssetKind::Text, "Main.lua.bytes"));
  EXPECT_TRUE(OpenOutput("lua/lua_base_util.bundle")
                  ->Contains(engine::AssetKind::Text, "Helper.lua.bytes"));
}

TEST_F(HallpackTest, ManifestListsEveryBundleWithDependenciesInOrderAndContentHashes) {
  // Dependencies a -> (b, c), b -> d, declared per folder.
  for (const char* name : {"a", "b", "c", "d"}) WriteFile(source_ / name / "x.txt", name);
  // The capital C names the folder c: dependencies are matched to bundle folders without regard to
  // case.
  WriteFile(source_ / "a" / "bundle.json", R"({"dependencies": ["b", "C"]})");
  WriteFile(source_ / "b" / "bundle.json", R"({"dependencies": ["d"]})");
  ASSERT_EQ(Pack().status, 0);
  auto manifest_bundle = OpenOutput("Lobby.bundle");
  ASSERT_TRUE(manifest_bundle);
  auto manifest = manifest_bundle->Load<engine::ManifestAsset>(engine::kManifestAssetName);
  ASSERT_TRUE(manifest);
  // The manifest bundle itself, Lobby.bundle, is not in its own list; it could not hold the hash
  // of the file it is part of.
  EXPECT_EQ(
      manifest->bundle_names(),
      (Strings{"lobby_a.bundle", "lobby_b.bundle", "lobby_c.bundle", "lobby_common.bundle",
               "lobby_config.bundle", "lobby_d.bundle", "lobby_sound.bundle", "lobby_ui.bundle",
               "lua/lua.bundle", "lua/lua_base_util.bundle", "lua/lua_lobby.bundle"}));
  // A dependency comes after the ones it needs itself. Starting from a, b is visited first and
  // needs d, which gives d, b; then c follows, and a is left out.
  EXPECT_EQ(manifest->AllDependencies("lobby_a.bundle"),
            (Strings{"lobby_d.bundle", "lobby_b.bundle", "lobby_c.bundle"}));
  // This dependency is declared by the sample space, not by this test; the DependencyCycle case
  // below builds on it.
  EXPECT_EQ(manifest->AllDependencies("lobby_ui.bundle"), (Strings{"lobby_common.bundle"}));
  // The hash is the MD5 of the complete bundle file as written, so bytes changed after the
  // manifest was made would show up here.
  for (const std::string& name : manifest->bundle_names())
    EXPECT_EQ(manifest->Hash(name), engine::Md5Hex(assets_testing::ReadBytes(Space() / name)))
        << name;
}

TEST_F(HallpackTest, FileListIsOneLineOfJsonWithTextValuesForEveryOtherFile) {
  ASSERT_EQ(Pack().status, 0);
  const std::string text = assets_testing::ToText(assets_testing::ReadBytes(Space() / "Lobby.txt"));
  ASSERT_TRUE(text.ends_with("\n"));
  // The first line end is also the last character, so there is just one. The check above is needed
  // with it: for an empty text both sides would be the same huge unsigned number.
  EXPECT_EQ(text.find('\n'), text.size() - 1);
  const auto list = nlohmann::json::parse(text);
  EXPECT_EQ(list.at("version"), "1.2");
  Strings listed;
  for (const auto& entry : list.at("files")) {
    // The conversion throws if the value is not a text, which fails the test.
    const std::string file = entry.at("file");
    listed.push_back(file);
    const Bytes bytes = assets_testing::ReadBytes(Space() / file);
    EXPECT_EQ(entry.at("md5"), engine::Md5Hex(bytes)) << file;
    // The size is compared as a text. A JSON number never equals a string here, so writing 120
    // instead of "120" would fail.
    EXPECT_EQ(entry.at("size"), std::to_string(bytes.size())) << file;
  }
  Strings expected;
  for (const auto& [path, bytes] : Tree(Space()))
    if (path != "Lobby.txt") expected.push_back(path);
  // The list follows the byte order of Tree and leaves out only Lobby.txt, which cannot state its
  // own hash.
  EXPECT_EQ(listed, expected);
}

TEST_F(HallpackTest, LaysOutTheServerTreePerPlatformWithTheSameFiles) {
  const fs::path server = dir_.path() / "www";
  // Pack also passes --shipped, so this one run writes three copies of the space: the shipped one
  // and one for each platform.
  ASSERT_EQ(Pack({"--server", server.string()}).status, 0);
  const auto shipped = Tree(Space());
  EXPECT_EQ(Tree(server / "Android" / "Lobby"), shipped);
  EXPECT_EQ(Tree(server / "iOS" / "Lobby"), shipped);
  const fs::path only_ios = dir_.path() / "www-ios";
  // Here the server tree is the only output, and --platform narrows it to a single folder.
  ASSERT_EQ(RunHallpack({source_.string(), "--version", "1.2", "--server", only_ios.string(),
                         "--platform", "iOS"})
                .status,
            0);
  EXPECT_FALSE(fs::exists(only_ios / "Android"));
  EXPECT_EQ(Tree(only_ios / "iOS" / "Lobby"), shipped);
}

TEST_F(HallpackTest, RepackingLeavesNoStaleFiles) {
  ASSERT_EQ(Pack().status, 0);
  // No other folder may depend on sound, or the second pack would be refused for a missing
  // dependency.
  fs::remove_all(source_ / "sound");
  ASSERT_EQ(Pack().status, 0);
  EXPECT_FALSE(fs::exists(Space() / "lobby_sound.bundle"));
  // Equal counts show that no file was left beside the space folder, such as remains of the
  // replaced tree.
  EXPECT_EQ(Tree(out_).size(), Tree(Space()).size());
}

TEST_F(HallpackTest, ShowsProgressUnlessQuiet) {
  const RunResult loud = Pack();
  // Nine is the number of files in the output: eight bundles and the file list. The list comes
  // last because it holds the hashes of the others.
  EXPECT_NE(loud.out.find("[1/9] lobby_common.bundle ("), std::string::npos) << loud.out;
  EXPECT_NE(loud.out.find("[9/9] Lobby.txt"), std::string::npos);
  EXPECT_EQ(Pack({"--quiet"}).out, "");
}

// ---- refusals: each is one error line, exit status 1, and nothing written ----

struct Refusal {
  // Becomes the last part of the test name, so it must be unique in the table and made of letters,
  // digits and underscores.
  const char* label;
  // A plain function pointer: a lambda given here cannot capture anything and gets the source
  // folder as its argument.
  void (*break_source)(const fs::path& space);
  Strings extra;  // further options
  // A part of the error line, not the whole of it.
  const char* message;
};

const Refusal kRefusals[] = {
    {"SpaceNameClimbs", [](const fs::path&) {}, {"--space", ".."}, "space name '..'"},
    {"SpaceNameWithSlash",
     [](const fs::path&) {},
     {"--space", "a/../../b"},
     "space name 'a/../../b'"},
    {"SpaceNameWithBackslash", [](const fs::path&) {}, {"--space", "..\\b"}, "space name '..\\b'"},
    {"BundleFolderWithBackslash",
     [](const fs::path& s) { WriteFile(s / "a\\..\\b" / "x.txt", "x"); },
     {},
     "bundle folder 'a\\..\\b'"},
    {"BundleFolderWithSpace",
     [](const fs::path& s) { WriteFile(s / "my ui" / "x.txt", "x"); },
     {},
     "bundle folder 'my ui'"},
    {"ScriptFolderWithBackslash",
     [](const fs::path& s) { WriteFile(s / "lua" / "x\\..\\..\\y" / "a.lua", "x"); },
     {},
     "script folder 'x\\..\\..\\y'"},
    {"AssetNameWithBackslash",
     [](const fs::path& s) { WriteFile(s / "ui" / "x\\..\\..\\y.txt", "x"); },
     {},
     "contains a back-slash"},
    {"ScriptNameWithBackslash",
     [](const fs::path& s) { WriteFile(s / "lua" / "x\\..\\y.lua", "x"); },
     {},
     "contains a back-slash"},
    {"ReservedConfigFolder",
     [](const fs::path& s) { WriteFile(s / "Config" / "x.txt", "x"); },
     {},
     "bundle folder 'Config' has a reserved name"},
    {"FileAtTopOfSpace",
     [](const fs::path& s) { WriteFile(s / "README.txt", "x"); },
     {},
     "not at the top of the space"},
    {"UnknownFileKind",
     [](const fs::path& s) { WriteFile(s / "ui" / "logo.jpg", "x"); },
     {},
     "not a kind of asset file"},
    {"NoScriptFolder",
     [](const fs::path& s) { fs::remove_all(s / "lua"); },
     {},
     "has no scripts in lua/"},
    {"OnlyHiddenScripts",
     [](const fs::path& s) {
       fs::remove_all(s / "lua");
       WriteFile(s / "lua" / ".keep", "");
     },
     {},
     "has no scripts in lua/"},
    {"NonLuaScript",
     [](const fs::path& s) { WriteFile(s / "lua" / "notes.txt", "x"); },
     {},
     "only .lua files"},
    {"FoldersDifferingInCase",
     [](const fs::path& s) { WriteFile(s / "UI" / "x.txt", "x"); },
     {},
     "make the same bundle lobby_ui.bundle"},
    {"ScriptFoldersSharingABundle",
     [](const fs::path& s) { WriteFile(s / "lua" / "Base_Util" / "x.lua", "x"); },
     {},
     "would share the script bundle lua_base_util"},
    {"AssetTwice",
     [](const fs::path& s) {
       WriteFile(s / "common" / "deeper" / "cards.png", assets_testing::Png(1, 1));
     },
     {},
     "both make the texture 'cards'"},
    {"MissingDependency",
     [](const fs::path& s) {
       WriteFile(s / "ui" / "bundle.json", R"({"dependencies": ["gone"]})");
     },
     {},
     "'gone' is not a bundle folder of the space"},
    {"DependencyCycle",
     [](const fs::path& s) {
       WriteFile(s / "common" / "bundle.json", R"({"dependencies": ["ui"]})");
     },
     {},
     "dependency cycle: lobby_common.bundle -> lobby_ui.bundle -> lobby_common.bundle"},
    {"MisspelledSettings",
     [](const fs::path& s) { WriteFile(s / "ui" / "bundle.json", R"({"dependecies": []})"); },
     {},
     "unknown key 'dependecies'"},
    {"BrokenImage",
     [](const fs::path& s) { WriteFile(s / "ui" / "bad.png", "not an image"); },
     {},
     "bad.png: not a PNG image"},
    {"SpriteWithoutTexture",
     [](const fs::path& s) {
       WriteFile(s / "ui" / "lone.sprite.json", R"({"texture": "cards", "rect": [0, 0, 1, 1]})");
     },
     {},
     "lone.sprite.json: texture 'cards' is missing"},
    {"AssetFileNameNotUtf8",
     [](const fs::path& s) { WriteFile(s / "ui" / "bad\xff.txt", "x"); },
     {},
     "ui/bad\xEF\xBF\xBD.txt: the file name is not UTF-8 text"},
    {"ScriptFileNameNotUtf8",
     [](const fs::path& s) { WriteFile(s / "lua" / "q\xfe.lua", "x = 1"); },
     {},
     "lua/q\xEF\xBF\xBD.lua: the file name is not UTF-8 text"},
    {"BrokenTemplate",
     [](const fs::path& s) { WriteFile(s / "ui" / "x.template.json", R"({"layer": 1})"); },
     {},
     "x.template.json: 'name' is missing"},
    {"ScriptThatDoesNotCompile",
     [](const fs::path& s) { WriteFile(s / "lua" / "Lobby" / "Lobby.lua", "Lobby = {\n"); },
     {},
     "lua/Lobby/Lobby.lua:2: unexpected symbol near '<eof>'"},
};

// Joins the fixture with the table, so each row starts from its own fresh sample space.
class RefusalTest : public HallpackTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusalTest, FailsWithOneLineAndWritesNothing) {
  GetParam().break_source(source_);
  const RunResult run = Pack(GetParam().extra);
  // Status 1 stands for a source that cannot be packed; a wrong command line gives 2, as the table
  // further down shows.
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.starts_with("hallpack: ")) << run.err;
  // Passes for one line with its end as the last character. An empty text would pass as well,
  // which the prefix check above rules out.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
  // The streamed part is evaluated only when the check fails, so Tree is not called on a folder
  // that does not exist.
  EXPECT_FALSE(fs::exists(out_)) << "written: " << Tree(out_).size() << " files";
  Strings top;
  for (const auto& entry : fs::directory_iterator(dir_.path()))
    top.push_back(entry.path().filename().string());
  // Looks one level above the output, so a temporary folder left beside it would be noticed too.
  EXPECT_EQ(top, Strings{"src"});
}

// The label replaces the running number in the test name, so a failing row can be told from the
// report and run alone with a filter.
INSTANTIATE_TEST_SUITE_P(Cases, RefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(HallpackTest, FailedRunLeavesTheEarlierTreeWhole) {
  ASSERT_EQ(Pack().status, 0);
  // Taken from out_ and not from the space folder, so that leftovers of the failed run beside the
  // space also make the comparison fail.
  const auto before = Tree(out_);
  WriteFile(source_ / "ui" / "bad.png", "not an image");
  ASSERT_EQ(Pack().status, 1);
  EXPECT_EQ(Tree(out_), before);
}

// ---- the command line ----

struct CommandLine {
  const char* label;
  Strings args;
  // 2 for a command line that is wrong in itself, 1 for a well-formed one whose source cannot be
  // used.
  int status;
  const char* message;  // in the error line
};

const CommandLine kCommandLines[] = {
    {"UnknownOption",
     {"src", "--version", "1.0", "--shipped", "out", "--fast"},
     2,
     "unknown option '--fast'"},
    {"MissingValue",
     {"src", "--shipped", "out", "--version"},
     2,
     "option '--version' needs a value"},
    {"ValueLooksLikeOption",
     {"src", "--shipped", "--version", "1.0"},
     2,
     "option '--shipped' needs a value"},
    {"MissingVersion", {"src", "--shipped", "out"}, 2, "missing option '--version'"},
    {"VersionNotDecimal",
     {"src", "--version", "1.2.3", "--shipped", "out"},
     2,
     "'--version' must be a decimal number"},
    {"VersionTooLargeForTheDevice",
     {"src", "--version", std::string(330, '9'), "--shipped", "out"},
     2,
     "'--version' must be a decimal number"},
    {"EmptySpaceName",
     {"src", "--version", "1.0", "--shipped", "out", "--space", ""},
     2,
     "option '--space' has an empty value"},
    {"EmptyServerFolder",
     {"src", "--version", "1.0", "--server", ""},
     2,
     "option '--server' has an empty value"},
    {"NoTree", {"src", "--version", "1.0"}, 2, "missing option '--shipped' or '--server'"},
    {"UnknownPlatform",
     {"src", "--version", "1.0", "--server", "w", "--platform", "Windows"},
     2,
     "'--platform' must be Android or iOS, not 'Windows'"},
    {"PlatformWithoutServer",
     {"src", "--version", "1.0", "--shipped", "o", "--platform", "iOS"},
     2,
     "option '--platform' needs '--server'"},
    {"NoSource", {"--version", "1.0", "--shipped", "out"}, 2, "missing the source folder"},
    {"TwoSources",
     {"a", "b", "--version", "1.0", "--shipped", "out"},
     2,
     "unexpected argument 'b'"},
    {"CheckPacksNothing",
     {"src", "--check", "--version", "1.0"},
     2,
     "option '--check' packs nothing"},
    {"SourceNotAFolder",
     {"/nonexistent/Lobby", "--version", "1.0", "--shipped", "out"},
     1,
     "is not a folder"},
};

// Needs no sample space, so it does not build on the fixture above.
class CommandLineTest : public ::testing::TestWithParam<CommandLine> {};

TEST_P(CommandLineTest, IsRefusedWithOneLineNamingTheFault) {
  const RunResult run = RunHallpack(GetParam().args);
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_TRUE(run.err.starts_with("hallpack: ")) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTest, ::testing::ValuesIn(kCommandLines),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- the check: every problem of a source, one line each, before anything is packed ----

struct PlantedFault {
  const char* label;
  void (*plant)(const fs::path& space);
  bool in_a_file;    // the line names a file of the space: "hallpack: <space folder>/" comes first
  const char* line;  // what follows
};

const PlantedFault kPlantedFaults[] = {
    {"SyntaxError",
     [](const fs::path& s) { WriteFile(s / "lua" / "Lobby" / "Lobby.lua", "Lobby = {}\nif x\n"); },
     true, "lua/Lobby/Lobby.lua:3: 'then' expected near '<eof>'"},
    {"UnfinishedString",
     [](const fs::path& s) { WriteFile(s / "lua" / "Main.lua", "local a = 1\nlocal b = \"x\n"); },
     true, "lua/Main.lua:2: unfinished string"},
    {"MaterialWithAnUnknownShader",
     [](const fs::path& s) {
       WriteFile(s / "common" / "face.material.json", R"({"shader": "Unlit/Texure"})");
     },
     true,
     "common/face.material.json: the shader 'Unlit/Texure' is neither built in nor a shader of "
     "this space"},
    {"MaterialWithAMissingTexture",
     [](const fs::path& s) {
       WriteFile(s / "common" / "face.material.json",
                 R"({"shader": "Unlit/Texture", "properties": {"_MainTex": "card"}})");
     },
     true,
     "common/face.material.json: property '_MainTex' names the texture 'card', which is not in "
     "this bundle or a bundle it depends on"},
    {"MaterialWithATextureOfABundleItDoesNotDependOn",
     [](const fs::path& s) {
       WriteFile(s / "sound" / "face.material.json",
                 R"({"shader": "Unlit/Texture", "properties": {"_MainTex": "cards"}})");
     },
     true, "sound/face.material.json: property '_MainTex' names the texture 'cards'"},
    {"SpriteOutsideItsTexture",
     [](const fs::path& s) {
       WriteFile(s / "common" / "ace.sprite.json",
                 R"({"texture": "cards", "rect": [0, 0, 64, 4]})");
     },
     true, "common/ace.sprite.json: "},
    {"ClipWithKeysOutOfOrder",
     [](const fs::path& s) {
       WriteFile(s / "common" / "wave.clip.json", R"({"curves": [{"path": "Arm", "keys": [
           {"time": 0.5, "value": [0, 0, 0]}, {"time": 0.25, "value": [1, 0, 0]}]}]})");
     },
     true, "common/wave.clip.json: curve 1: key 2: keys must be in order of time"},
    {"ControllerGoingToAMissingState",
     [](const fs::path& s) {
       WriteFile(s / "common" / "turn.controller.json",
                 R"({"states": [{"name": "Idle", "transitions": [{"to": "Turn"}]}]})");
     },
     true, "common/turn.controller.json: a transition goes to 'Turn', which is not a listed state"},
    {"BrokenAudio", [](const fs::path& s) { WriteFile(s / "sound" / "click.wav", "RIFF????"); },
     true, "sound/click.wav: "},
    {"NameUnfitForAPath", [](const fs::path& s) { WriteFile(s / "my ui" / "x.txt", "x"); }, false,
     "bundle folder 'my ui'"},
};

class CheckTest : public HallpackTest, public ::testing::WithParamInterface<PlantedFault> {
 protected:
  RunResult Check() { return RunHallpack({"--check", source_.string()}); }
};

TEST_F(CheckTest, ASoundSpacePasses) {
  const RunResult run = Check();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, source_.string() + ": no problems found\n");
}

TEST_P(CheckTest, FindsThePlantedFault) {
  GetParam().plant(source_);
  const RunResult run = Check();
  EXPECT_EQ(run.status, 1);
  const std::string expected =
      "hallpack: " + (GetParam().in_a_file ? source_.string() + "/" : std::string()) +
      GetParam().line;
  EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckTest, ::testing::ValuesIn(kPlantedFaults),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(CheckTest, TellsEveryProblemAtOnceAndPackingWritesNothing) {
  WriteFile(source_ / "lua" / "Main.lua", "function Main(\n");
  WriteFile(source_ / "lua" / "Lobby" / "Lobby.lua", "end\n");
  WriteFile(source_ / "ui" / "bad.png", "not an image");
  const RunResult check = Check();
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.err.find("lua/Main.lua:2:"), std::string::npos) << check.err;
  EXPECT_NE(check.err.find("lua/Lobby/Lobby.lua:1:"), std::string::npos) << check.err;
  EXPECT_NE(check.err.find("ui/bad.png: not a PNG image"), std::string::npos) << check.err;
  EXPECT_NE(check.err.find("hallpack: 3 problems in " + source_.string() + "\n"), std::string::npos)
      << check.err;

  const RunResult pack = Pack();
  EXPECT_EQ(pack.status, 1);
  EXPECT_EQ(pack.err, check.err);
  EXPECT_FALSE(fs::exists(out_));
}

TEST(HallpackCheckTest, TheDemoSpacesPass) {
  for (const char* space : {"Lobby", "Poker"}) {
    const RunResult run = RunHallpack(
        {"--check", (fs::path(HALLSHELL_SOURCE_DIR) / "demo" / space).string(), "--quiet"});
    EXPECT_EQ(run.status, 0) << space << ": " << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST(HallpackCommandTest, HelpDescribesTheOptions) {
  const RunResult run = RunHallpack({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* option :
       {"--version", "--shipped", "--server", "--platform", "--space", "--quiet", "--check"})
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  EXPECT_EQ(run.err, "");
}

TEST(HallpackCommandTest, ProgramExitsNonZeroOnAWrongOption) {
  // The folder comes from the build as a macro, so the program has to be built before this test
  // can run.
  const std::string program = std::string(HALLSHELL_BINARY_DIR) + "/tools/hallpack/hallpack";
  testing_support::TempDir dir;
  const std::string err = (dir.path() / "err").string();
  // std::system gives no access to the streams of the child, so the shell sends its errors to a
  // file that is read back below.
  const int status = std::system((program + " --bogus 2>" + err).c_str());
  // WEXITSTATUS has a meaning only if the child ended by itself and not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(testing_support::ReadFile(err), "hallpack: unknown option '--bogus' (see --help)\n");
}

}  // namespace

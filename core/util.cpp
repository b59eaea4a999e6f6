/*
 * Gives the shell and the scripts static helpers over the file system, the engine and the Lua
 * host. The path functions pick a folder from the device kind and the AppConst settings, and the
 * order of their checks decides which one wins. Folder digests run from md5Directory through
 * listTreeShow and calcFilesMD5, which append to one shared text. Calls into Lua go to the manager
 * registered as "LuaManager", or through Loom when they are to run later. Two things live on
 * between calls: the random generator and the store of built-in sprites.
 */
#include "core/util.h"

#include <openssl/evp.h>

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>

#include "core/app_const.h"
#include "core/facade.h"
#include "core/loom.h"
#include "engine/bundle/builtin_resources.h"
#include "engine/bundle/sprite_asset.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/paths.h"

namespace fs = std::filesystem;

namespace core {
namespace {

std::string Lower(std::string text) {
  // tolower needs a non-negative value, so each character is passed as unsigned char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The application data folder up to and including its last "/".
std::string DataFolderParent() {
  // "/work/Game/Assets" gives "/work/Game/"; a folder without a slash gives an empty string.
  const std::string& folder = engine::Paths::Get().data_folder();
  const size_t slash = folder.rfind('/');
  return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

std::string Hex(const unsigned char* bytes, size_t size) {
  static const char* digits = "0123456789abcdef";
  std::string out(size * 2, '0');
  for (size_t i = 0; i < size; ++i) {
    // The high half of the byte comes first: 0x3F is written as "3f".
    out[2 * i] = digits[bytes[i] >> 4];
    out[2 * i + 1] = digits[bytes[i] & 0xf];
  }
  return out;
}

// A digest built up in pieces. Hex finishes the calculation, so call it once, after the last
// Update.
class Md5 {
 public:
  Md5() : context_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(context_, EVP_md5(), nullptr); }
  ~Md5() { EVP_MD_CTX_free(context_); }
  void Update(const void* data, size_t size) { EVP_DigestUpdate(context_, data, size); }
  std::string Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(context_, digest, &size);
    // The qualifier is needed because the member Hex hides the free function of the same name.
    return core::Hex(digest, size);
  }

 private:
  EVP_MD_CTX* context_;
};

// Matches the end of the name, so "icon.png.meta" is skipped as well as a bare ".meta". GetFiles
// and calcFilesMD5 share this rule.
bool IsSkippedFileName(const std::string& name) {
  auto ends_with = [&](const std::string& suffix) {
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  return name.empty() || ends_with(".DS_Store") || ends_with(".meta");
}

// Booleans count as 1 and 0. Nil and shell objects reach the throw at the end.
double ToNumber(const ScriptValue& o) {
  if (auto* number = std::get_if<double>(&o)) return *number;
  if (auto* flag = std::get_if<bool>(&o)) return *flag ? 1 : 0;
  if (auto* text = std::get_if<std::string>(&o)) {
    size_t used = 0;
    // stod stops at the first character it cannot use and itself throws when there is no number or
    // it is out of range. Only white space may follow the number: "12 " gives 12, while "12px"
    // throws.
    const double value = std::stod(*text, &used);
    while (used < text->size() && std::isspace(static_cast<unsigned char>((*text)[used]))) ++used;
    if (used != text->size()) throw std::invalid_argument("not a number: \"" + *text + "\"");
    return value;
  }
  throw std::invalid_argument("the value has no numeric form");
}

template <class Integer>
Integer RoundToInteger(const ScriptValue& o) {
  const double rounded = std::nearbyint(ToNumber(o));  // default rounding: ties to even
  // Written as a negated range test so that NaN, for which both comparisons are false, is rejected
  // too.
  if (!(rounded >= static_cast<double>(std::numeric_limits<Integer>::min()) &&
        rounded <= static_cast<double>(std::numeric_limits<Integer>::max())))
    throw std::out_of_range("the value does not fit the integer type");
  return static_cast<Integer>(rounded);
}

// One generator, seeded on first use and shared by RandomInt and RandomFloat.
std::mt19937& RandomSource() {
  static std::mt19937 source{std::random_device{}()};
  return source;
}

// Passes null through, which lets the object overloads of Child and Peer rely on the null checks
// of the transform ones.
engine::Transform* TransformOf(engine::SceneObject* go) {
  return go ? &go->transform() : nullptr;
}

}  // namespace

// The order matters: a mobile device ignores DebugMode, and DebugMode takes precedence over the
// editor folder. Every result ends in "/", which callers such as LocalGameList can build on.
std::string Util::DataPath() {
  const auto& device = engine::Device::Get();
  const std::string app = Lower(AppConst::AppName);
  if (device.is_mobile()) return engine::Paths::Get().persistent_folder() + "/" + app + "/";
  if (AppConst::DebugMode) return engine::Paths::Get().data_folder() + "/StreamingAssets/";
  if (device.is_editor()) return DataFolderParent() + app + "/";
  // A desktop player keeps the spaces in the content folder it was given.
  return engine::Paths::Get().persistent_folder() + "/" + app + "/";
}

std::string Util::AppContentPath() {
  const auto& device = engine::Device::Get();
  const std::string& data = engine::Paths::Get().data_folder();
  switch (device.platform()) {
    case engine::Platform::IOS:
      return data + "/Raw/";
    case engine::Platform::Android:
      // Android keeps its assets inside the package, so this is a URL into an archive and not a
      // path that file functions can open.
      return "jar:file://" + data + "!/assets/";
    default:
      return engine::Paths::Get().shipped_content_folder() + "/";
  }
}

// The locations as file URLs. A desktop player is handled before DebugMode is looked at, so that
// setting changes the result only in the editor.
std::string Util::GetRelativePath() {
  const auto& device = engine::Device::Get();
  if (device.is_mobile()) return "file://" + DataPath();
  // This is the shipped content folder, unlike DataPath, which names the persistent folder for a
  // desktop player.
  if (!device.is_editor()) return "file://" + engine::Paths::Get().shipped_content_folder() + "/";
  if (AppConst::DebugMode) {
    std::string cwd = fs::current_path().string();
    std::replace(cwd.begin(), cwd.end(), '\\', '/');
    return "file://" + cwd + "/Assets/StreamingAssets/";
  }
  // The same folder as DataPath gives in the editor without DebugMode.
  return "file://" + DataFolderParent() + Lower(AppConst::AppName) + "/";
}

// The names of the folders directly inside DataPath, in no particular order. If that folder cannot
// be opened, the list is empty.
std::vector<std::string> Util::LocalGameList() {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto& entry : fs::directory_iterator(DataPath(), ec))
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  return names;
}

std::string Util::GetFileText(const std::string& path) {
  // Binary mode keeps the bytes and line ends as they are on disk.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int64_t Util::FileSize(const std::string& filePath) {
  std::error_code ec;
  // With an error code, a missing path does not throw here; it fails both tests below and gets the
  // message of this function.
  const auto status = fs::status(filePath, ec);
  if (fs::is_regular_file(status)) return static_cast<int64_t>(fs::file_size(filePath));
  if (!fs::is_directory(status))
    throw std::runtime_error("FileSize: " + filePath + " is neither a file nor a folder");
  int64_t total = 0;
  // Walks all levels and counts regular files; the folders themselves add nothing, so an empty
  // folder gives 0.
  for (auto& entry : fs::recursive_directory_iterator(filePath, ec))
    if (entry.is_regular_file(ec)) total += static_cast<int64_t>(entry.file_size(ec));
  return total;
}

// The size in units of 1024 bytes: 1536 bytes give 1.5. A single file works too, and the errors of
// FileSize pass through.
float Util::DirectorySize(const std::string& filePath) {
  return static_cast<float>(FileSize(filePath)) / 1024.0f;
}

// Bare file names without the folder, from this level only and in no fixed order. A folder that
// cannot be opened gives an empty list.
std::vector<std::string> Util::GetFiles(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto& entry : fs::directory_iterator(dir, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    std::string name = entry.path().filename().string();
    if (!IsSkippedFileName(name)) names.push_back(std::move(name));
  }
  return names;
}

std::string Util::MD5(const std::string& source) {
  Md5 md5;
  md5.Update(source.data(), source.size());
  return md5.Hex();
}

std::string Util::md5file(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in)
    throw std::runtime_error("md5file() fail, error:" + std::string(std::strerror(errno)) + " (" +
                             file + ")");
  Md5 md5;
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last read usually comes up short, so gcount says how much of the buffer is new: 70000
    // bytes arrive as 65536 and then 4464.
    md5.Update(buffer.data(), static_cast<size_t>(in.gcount()));
  }
  // The loop ends on a read error as well as at the end of the file; only the error sets the bad
  // state.
  if (in.bad()) throw std::runtime_error("md5file() fail, error:read failed (" + file + ")");
  return md5.Hex();
}

// A digest of modification times, not of contents or names. Touching a file changes the result
// even when its bytes stay the same.
std::string Util::md5Directory(const std::string& path, bool bRecursive) {
  std::string text;
  listTreeShow(path, text, bRecursive);
  return MD5(text);
}

// Appends to the text, so start with an empty one. The files of a folder come before those of its
// subfolders, and a folder that cannot be opened adds nothing.
void Util::listTreeShow(const std::string& path, std::string& text, bool bRecursive) {
  std::vector<std::string> files;
  std::vector<std::string> folders;
  std::error_code ec;
  for (auto& entry : fs::directory_iterator(path, ec)) {
    if (entry.is_regular_file(ec))
      files.push_back(entry.path().string());
    else if (entry.is_directory(ec))
      folders.push_back(entry.path().string());
  }
  calcFilesMD5(files, text);
  if (!bRecursive) return;
  for (auto& folder : folders) listTreeShow(folder, text, bRecursive);
}

// Appends one time stamp per file and computes no digest; md5Directory does that over the finished
// text.
void Util::calcFilesMD5(const std::vector<std::string>& files, std::string& text) {
  for (auto& file : files) {
    if (IsSkippedFileName(fs::path(file).filename().string())) continue;
    std::error_code ec;
    const auto stamp = fs::last_write_time(file, ec);
    // A file whose time cannot be read, for instance because it has just been deleted, is left
    // out.
    if (ec) continue;
    // One fixed form: seconds and nanoseconds of the modification time.
    const auto since =
        std::chrono::duration_cast<std::chrono::nanoseconds>(stamp.time_since_epoch());
    // The nanoseconds are not padded: 2000000007 ns is written "2.7". Changing this form changes
    // the folder digests.
    text += std::to_string(since.count() / 1000000000) + "." +
            std::to_string(since.count() % 1000000000);
  }
}

// Milliseconds since the Unix epoch, independent of the time zone.
int64_t Util::GetTime() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int64_t Util::GetUnix() {
  // Local wall-clock time now, minus the local wall-clock reading of the epoch.
  auto local_seconds = [](std::time_t t) {
    std::tm parts{};
    localtime_r(&t, &parts);
    // timegm reads the local fields as if they were UTC, which adds the zone's offset to the time.
    return static_cast<int64_t>(timegm(&parts));
  };
  // The offsets cancel out when the zone has the same one now as at the epoch. With one hour then
  // and two hours now, the result is 3600 above std::time.
  return local_seconds(std::time(nullptr)) - local_seconds(0);
}

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Text is accepted too, so "7" gives
// 7.
int32_t Util::Int(const ScriptValue& o) {
  return RoundToInteger<int32_t>(o);
}
int64_t Util::Long(const ScriptValue& o) {
  return RoundToInteger<int64_t>(o);
}

// Narrows to float first, then rounds to two decimals: 1.239 becomes 123.9, then 124, then 1.24.
float Util::Float(const ScriptValue& o) {
  const float single = static_cast<float>(ToNumber(o));
  return static_cast<float>(std::nearbyint(static_cast<double>(single) * 100.0) / 100.0);
}

int32_t Util::RandomInt(int32_t min, int32_t max) {
  if (min >= max) return min;
  // The distribution includes both ends, hence max - 1: RandomInt(0, 3) gives 0, 1 or 2. The check
  // above keeps the range from being empty and the subtraction from overflowing.
  return std::uniform_int_distribution<int32_t>(min, max - 1)(RandomSource());
}

float Util::RandomFloat(float min, float max) {
  if (min >= max) return min;
  // The distribution leaves out its upper bound. Moving that bound one float up lets max itself
  // come out, as long as max + 1 is a larger float.
  return std::uniform_real_distribution<float>(min, std::nextafter(max, max + 1))(RandomSource());
}

// The part after the last underscore: "user_7_42" gives "42". Without an underscore the whole text
// comes back, and a trailing one gives an empty text.
std::string Util::Uid(const std::string& uid) {
  const size_t underscore = uid.rfind('_');
  return underscore == std::string::npos ? uid : uid.substr(underscore + 1);
}

// A null start and a node that is not found both give null, so callers need a single check.
engine::SceneObject* Util::Child(engine::Transform* go, const std::string& subnode) {
  if (!go) return nullptr;
  engine::Transform* found = go->Find(subnode);
  return found ? found->scene_object() : nullptr;
}

engine::SceneObject* Util::Child(engine::SceneObject* go, const std::string& subnode) {
  return Child(TransformOf(go), subnode);
}

engine::SceneObject* Util::Peer(engine::Transform* go, const std::string& subnode) {
  // A sibling is a child of the same parent. If the parent is null, Child returns null.
  return go ? Child(go->parent(), subnode) : nullptr;
}

engine::SceneObject* Util::Peer(engine::SceneObject* go, const std::string& subnode) {
  return Peer(TransformOf(go), subnode);
}

void Util::ClearChild(engine::Transform* go) {
  if (!go) return;
  auto children = go->children();
  // Goes from the last child to the first.
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    engine::World::Get().Destroy((*it)->scene_object());
}

std::vector<std::shared_ptr<engine::SpriteAsset>> Util::ResourcesLoadSprite(
    const std::string& name) {
  // One store for the process: a sprite loaded again while it is held is the same object.
  static engine::BuiltinResources resources(engine::BuiltinResources::DefaultRoot());
  std::vector<std::shared_ptr<engine::SpriteAsset>> sprites;
  // Only assets of the sprite kind are asked for, which is what makes the static cast below valid.
  for (auto& asset : resources.LoadAllIn(name, engine::AssetKind::Sprite))
    sprites.push_back(std::static_pointer_cast<engine::SpriteAsset>(asset));
  return sprites;
}

// This setter and those after it use the transform without a null check, so the caller must pass a
// real one.
void Util::SetPos(engine::Transform* t, const glm::vec3& v) {
  t->set_position(v);
}
void Util::SetLocalPos(engine::Transform* t, const glm::vec3& v) {
  t->set_local_position(v);
}
void Util::SetScale(engine::Transform* t, const glm::vec3& v) {
  t->set_local_scale(v);
}
void Util::SetRotation(engine::Transform* t, const glm::vec3& direction) {
  // LookRotation turns the direction into a rotation; the Euler variants hand their angles on
  // directly.
  t->set_rotation(engine::Transform::LookRotation(direction));
}
void Util::SetRotationEuler(engine::Transform* t, const glm::vec3& degrees) {
  t->set_euler_angles(degrees);
}
void Util::SetLocalRotation(engine::Transform* t, const glm::vec3& direction) {
  t->set_local_rotation(engine::Transform::LookRotation(direction));
}
void Util::SetLocalRotationEuler(engine::Transform* t, const glm::vec3& degrees) {
  t->set_local_euler_angles(degrees);
}
void Util::Rotate(engine::Transform* t, const glm::vec3& degrees) {
  t->Rotate(degrees);
}
// Does the same as SetLocalRotationEuler, under a second name.
void Util::SetLocalEulerAngles(engine::Transform* t, const glm::vec3& degrees) {
  t->set_local_euler_angles(degrees);
}

std::optional<ScriptValues> Util::CallMethod(const std::string& module, const std::string& func,
                                             const ScriptValues& args) {
  ScriptHost* host = AppFacade::Instance().GetManager<ScriptHost>("LuaManager");
  // No host yet gives an empty optional, just as a function the host cannot find does.
  if (!host) return std::nullopt;
  // An empty module calls a global function; otherwise "Game" and "Start" become "Game.Start".
  const std::string name = module.empty() ? func : module + "." + func;
  return host->CallFunction(name, args);
}

void Util::PushLuaFunctionCallRunInDelay(double delayed, std::shared_ptr<ScriptFunction> func,
                                         ScriptValue param) {
  if (!func) return;
  // The queued job owns the function pointer and the parameter, so both stay alive until it has
  // run, even if the caller drops its own.
  Loom::QueueOnMainThread(
      [func = std::move(func), param = std::move(param)] {
        // Nil means "no parameter": the function is called with no arguments instead of one nil.
        if (std::holds_alternative<std::monostate>(param)) {
          func->Call({});
        } else {
          func->Call({param});
        }
      },
      delayed);
}

bool Util::NetAvailable() {
  return engine::Device::Get().reachability() != engine::Reachability::NotReachable;
}

bool Util::IsWifi() {
  return engine::Device::Get().reachability() == engine::Reachability::LocalArea;
}

// Only asks the Lua host to collect garbage; without a host nothing happens.
void Util::ClearMemory() {
  if (ScriptHost* host = AppFacade::Instance().GetManager<ScriptHost>("LuaManager")) host->LuaGC();
}

void Util::Log(const std::string& str) {
  engine::Log::Info(str);
}
void Util::LogWarning(const std::string& str) {
  engine::Log::Warning(str);
}
void Util::LogError(const std::string& str) {
  engine::Log::Error(str);
}

std::string Util::GeneratedBindingsFolder() {
  return AppConst::FrameworkRoot() + "/bindings";
}

// Checks the folders the editor needs: -1 means StreamingAssets is missing, -2 that the bindings
// folder is missing or empty, 0 that both were found. The first failure wins, and outside the
// editor the result is 0 without a look at the disk.
int Util::CheckRuntimeFile() {
  if (!engine::Device::Get().is_editor()) return 0;
  std::error_code ec;
  if (!fs::is_directory(engine::Paths::Get().data_folder() + "/StreamingAssets/", ec)) return -1;
  const std::string generated = GeneratedBindingsFolder();
  if (!fs::is_directory(generated, ec) || fs::is_empty(generated, ec)) return -2;
  return 0;
}

}  // namespace core

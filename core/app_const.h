#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/scoped_values.h"

namespace core {

// Application-wide settings. Build switches first (fixed for a build; tests may set them before
// first use), then the values that change at run time, then identifiers derived from the device
// and the package. Nothing is persisted: every value starts from its default at each launch.
class AppConst {
 public:
  // Build switches.
  static inline bool DebugMode = false;
  static inline bool LuaBundleMode = true;
  static inline bool LuaByteMode = false;
  static inline int32_t TimerInterval = 1;
  static inline int32_t GameFrameRate = 30;
  static inline const std::string AppName = "TRQ";
  static inline const std::string AppPrefix = "TRQ_";
  static inline const std::string LuaTempDir = "Lua/";
  static const std::string ExtName;  // the bundle file extension, with its point
  static inline const std::string AssetDir = "StreamingAssets";

  // The update server's base location used until a player option or the remote configuration
  // replaces it.
  static inline const std::string kDefaultWebUrl = "http://127.0.0.1:8765";

  // Run-time switches and locations.
  static inline bool UpdateMode = true;
  static inline std::string WebUrl = kDefaultWebUrl;
  static inline std::string InitUrl = kDefaultWebUrl + "/AppInit.txt";
  static inline std::string Loader;

  // Identifiers that the scripts send to the game servers.
  static inline int32_t KINDID = 16886;
  static inline int32_t FKINDID = 1688602;
  static inline int32_t ChannelId = 7;
  static inline uint32_t MobileSysType = 1;
  // Derived at first use (InitializeDerived). Version is empty when the package's version text
  // has no leading decimal number.
  static inline std::optional<float> Version;
  static inline std::optional<float> buildVersion;
  static inline std::string MobileMachine;
  // Whether InitializeDerived has filled the three above.
  static inline bool derived_initialized = false;

  // Fills Version, buildVersion and MobileMachine from the device; runs once, at start-up.
  static void InitializeDerived();
  // Points WebUrl and InitUrl at another update server base.
  static void SetUpdateServer(const std::string& base);

  // The application data folder followed by "/LuaScripts".
  static std::string FrameworkRoot();

  // The version text read as a decimal number with "." as separator. A text with more than one
  // point ("1.8.2") reads its leading number (1.8); a text without a leading number is empty.
  static std::optional<float> ParseVersion(const std::string& text);
};

// Every AppConst value that can change, given back when the object goes (see ScopedValues).
using ScopedAppConst =
    engine::ScopedValues<&AppConst::DebugMode, &AppConst::LuaBundleMode, &AppConst::LuaByteMode,
                         &AppConst::TimerInterval, &AppConst::GameFrameRate, &AppConst::UpdateMode,
                         &AppConst::WebUrl, &AppConst::InitUrl, &AppConst::Loader,
                         &AppConst::KINDID, &AppConst::FKINDID, &AppConst::ChannelId,
                         &AppConst::MobileSysType, &AppConst::Version, &AppConst::buildVersion,
                         &AppConst::MobileMachine, &AppConst::derived_initialized>;

}  // namespace core

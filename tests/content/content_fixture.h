#pragma once

#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "content/content_flow.h"
#include "content/thread_manager.h"
#include "content/update_rules.h"
#include "content/update_settings.h"
#include "core/app_const.h"
#include "core/controller.h"
#include "core/facade.h"
#include "core/loom.h"
#include "core/message.h"
#include "engine/device.h"
#include "engine/loop.h"
#include "engine/paths.h"
#include "engine/scene_object.h"
#include "engine/world.h"
#include "tests/support/temp_dir.h"

namespace content_test {

// The space most of the content tests update.
inline const std::string kLobby = "Lobby";

// Every message of the four progress names, as a view sees it: the name and the body in text
// ("UpdateMessage" arrays as "3,0,2").
class MessageRecorder : public core::IView {
 public:
  MessageRecorder() {
    core::Controller::Instance().RegisterViewCommand(
        this, {core::NotiConst::UPDATE_MESSAGE, core::NotiConst::UPDATE_EXTRACT,
               core::NotiConst::UPDATE_DOWNLOAD, core::NotiConst::UPDATE_PROGRESS,
               content::kUpdateDownloadFailed});
  }
  ~MessageRecorder() override { core::Controller::Instance().ForgetView(this); }

  void OnMessage(const core::IMessage& message) override {
    main_thread_only = main_thread_only && std::this_thread::get_id() == main_;
    if (const auto* data = std::any_cast<std::vector<int32_t>>(&message.Body())) {
      std::string text;
      for (int32_t value : *data) text += (text.empty() ? "" : ",") + std::to_string(value);
      statuses.push_back(text);
    }
    if (const auto* fraction = std::any_cast<float>(&message.Body()))
      fractions.push_back(*fraction);
    names.push_back(message.Name());
    bodies.push_back(core::BodyText(message.Body()));
  }

  // The "UpdateMessage" arrays, one text each.
  std::vector<std::string> statuses;
  std::vector<float> fractions;
  std::vector<std::string> names;
  std::vector<std::string> bodies;
  bool main_thread_only = true;

  bool Ended() const {
    for (const auto& status : statuses)
      if (status.rfind("4,", 0) == 0 || status == "5") return true;
    return false;
  }

 private:
  std::thread::id main_ = std::this_thread::get_id();
};

class Runner : public engine::Behaviour {};

// The pieces of the running application the content flows need: a manager host with the
// dispatcher and the background file worker, the data path and shipped content below `root`,
// short timeouts, a frame loop and a recorder of the progress messages. The scene goes with it.
class ContentHost {
 public:
  // First, so that they are given back last.
  core::ScopedAppConst app_const;
  content::ScopedUpdateSettings update_settings;
  engine::ScopedPaths paths;
  engine::ScopedDevice device;

  explicit ContentHost(const std::filesystem::path& root) : root_(root) {
    engine::Paths::Get().set_persistent_folder((root / "device").string());
    engine::Paths::Get().set_data_folder((root / "app").string());
    engine::Paths::Get().set_shipped_content_folder((root / "shipped").string());
    content::UpdateSettings::connect_timeout_seconds = 5;
    content::UpdateSettings::stall_timeout_seconds = 2;
    content::UpdateSettings::retry_delay_seconds = 0.1;
    host = engine::SceneObject::Create(core::AppFacade::kManagerHostName);
    auto& facade = core::AppFacade::Instance();
    facade.AddManager<core::Loom>("Loom");
    worker = facade.AddManager<content::ThreadManager>("ThreadManager");
    runner = host->AddComponent<Runner>();
  }
  ~ContentHost() { engine::World::Get().Shutdown(); }

  // The data path's space folder and the shipped space folder.
  std::filesystem::path SpaceFolder(const std::string& space) const {
    return root_ / "device/trq" / space;
  }
  std::filesystem::path ShippedFolder(const std::string& space) const {
    return root_ / "shipped" / space;
  }

  // A flow on the runner whose readiness is recorded in `ready`.
  std::unique_ptr<content::ContentFlow> MakeFlow(std::unique_ptr<content::UpdateRules> rules) {
    return std::make_unique<content::ContentFlow>(*runner, std::move(rules),
                                                  [this](const std::string& space) {
                                                    ready.push_back(space);
                                                    statuses_before_ready = recorder.statuses;
                                                  });
  }

  void Frame() { loop.Step(1.0 / 30); }
  // Steps frames until `done` holds or `seconds` of wall-clock time have passed.
  bool RunUntil(const std::function<bool()>& done, double seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frame();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  bool RunUntilEnded(double seconds = 30) {
    return RunUntil([&] { return recorder.Ended(); }, seconds);
  }

  engine::Loop loop{engine::World::Get()};
  engine::SceneObject* host = nullptr;
  content::ThreadManager* worker = nullptr;
  Runner* runner = nullptr;
  MessageRecorder recorder;
  std::vector<std::string> ready;
  std::vector<std::string> statuses_before_ready;

 private:
  std::filesystem::path root_;
};

struct TempFolder {
  testing_support::TempDir temp;
};

class ContentTest : public testing::Test, public TempFolder, public ContentHost {
 protected:
  ContentTest() : ContentHost(temp.path()) {}
};

}  // namespace content_test

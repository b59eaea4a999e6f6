#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/progress_messages.h"
#include "core/base.h"
#include "engine/ui/slider.h"
#include "engine/ui/subtree_ref.h"
#include "engine/ui/text_label.h"

namespace content {

// The progress view of the loading screen: turns the update messages into a progress bar and
// two lines of status text, and idles the bar forward while there is nothing to report.
class AppView : public engine::Copyable<AppView, core::View>, public ProgressReceiver {
 public:
  AppView() = default;
  AppView(const AppView& other);

  engine::SubtreeRef<engine::Slider> slider;
  engine::SubtreeRef<engine::TextLabel> text;  // percentage and notices
  engine::SubtreeRef<engine::TextLabel> tip;   // status text
  std::string message;                         // what `text` shows
  std::string msg;                             // what `tip` shows
  float progress = 0;                          // share of the current download pass already done
  float count = 0;                             // files in the pass

  void UpdateMessage(const std::vector<int32_t>& data) override;
  void UpdateProgress(float data) override;
  void UpdateExtract(const std::string& data) override {}
  void UpdateDownload(const std::string& data) override {}
  void OnMessage(const core::IMessage& message) override;

  // "0.5" as "50.00%".
  static std::string Percentage(float value);

  static constexpr float kStartValue = 0.15f;
  static constexpr float kIdleSpeed = 0.05f;  // bar per second while idle

 protected:
  void OnCreate() override;
  void OnDestroy() override;
  void OnCloned() override;
  void OnGui() override;

 private:
  float Bar() const { return slider ? slider->value() : 0; }
  void SetBar(float value);
};

}  // namespace content

/*
 * Turns numbered update messages into a bar position and two status strings. The message handlers
 * move the slider and change the strings but leave the labels alone; OnGui copies the strings into
 * the labels whenever it runs. An empty `message` doubles as the idle signal: OnGui then shows a
 * greeting and advances the bar itself. Slider and labels are tested before use, so the view also
 * works without them.
 */
#include "content/app_view.h"

#include <cstdio>

#include "core/game_manager.h"
#include "engine/world.h"

namespace content {
namespace {

// i / n, with a pass of no files shown as not begun.
float Fraction(int32_t index, int32_t total) {
  return total > 0 ? static_cast<float>(index) / static_cast<float>(total) : 0.0f;
}

}  // namespace

AppView::AppView(const AppView& other)
    : Copyable(other),
      slider(other.slider),
      text(other.text),
      tip(other.tip),
      message(other.message),
      msg(other.msg),
      progress(other.progress),
      count(other.count) {
  slider.Capture(other);
  text.Capture(other);
  tip.Capture(other);
}

void AppView::OnCloned() {
  slider.Resolve(*this);
  text.Resolve(*this);
  tip.Resolve(*this);
}

void AppView::OnCreate() {
  // Removing first keeps a repeated OnCreate from registering this view on top of an earlier
  // registration.
  RemoveMessage(this, ProgressMessageNames());
  RegisterMessage(this, ProgressMessageNames());
  SetBar(kStartValue);
}

void AppView::OnDestroy() {
  RemoveMessage(this, ProgressMessageNames());
}

std::string AppView::Percentage(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", static_cast<double>(value) * 100);
  return text;
}

void AppView::SetBar(float value) {
  if (slider) slider->set_value(value);
}

void AppView::UpdateMessage(const std::vector<int32_t>& data) {
  if (data.empty()) return;
  // Elements missing from a short message read as 0, and Fraction turns a total of 0 into 0.
  auto at = [&](size_t i) { return i < data.size() ? data[i] : 0; };
  switch (data[0]) {
    case 1:
      msg = "正在初始化游戏";
      SetBar(Fraction(at(1), at(2)));
      message = Percentage(Bar());
      break;
    case 2:
      msg = "正在检测资源";
      break;
    case 3:
      msg = "正在加载资源";
      // UpdateProgress builds on these two values: {3, 5, 20} gives progress 0.25 and count 20, so
      // a later fraction of 0.5 puts the bar at 0.5 / 20 + 0.25 = 0.275, shown as "27.50%".
      progress = Fraction(at(1), at(2));
      count = static_cast<float>(at(2));
      SetBar(progress);
      message = Percentage(Bar());
      break;
    case 4:
      msg = "正在解压资源（此过程不消耗流量）";
      SetBar(1);
      // With no percentage left to show, OnGui falls into its idle branch.
      message.clear();
      break;
    case 5:
      msg = "游戏更新失败请重新启动游戏";
      break;
    default:
      break;
  }
}

void AppView::UpdateProgress(float data) {
  if (count == 0) {
    msg = "正在加载资源";
    SetBar(0);
  } else {
    SetBar(data / count + progress);
  }
  message = Percentage(Bar());
}

void AppView::OnMessage(const core::IMessage& m) {
  DispatchProgressMessage(m, *this);
}

void AppView::OnGui() {
  if (text) text->text = message;
  if (tip) tip->text = msg;
  if (!core::GameManager::isNetwork) {
    // Writes to the label and not to `message`, so the percentage reappears once the network is
    // back; the early return also halts the idle bar.
    if (text) text->text = "网络异常请您确认网络";
    return;
  }
  if (!message.empty()) return;
  if (text) text->text = "祝您游戏愉快";
  float value = Bar() + kIdleSpeed * static_cast<float>(engine::World::Get().clock().delta_time());
  // Idling from 0.15 at 0.05 per second, the bar wraps to 0 after about 17 seconds.
  if (value >= 1) value = 0;
  SetBar(value);
}

}  // namespace content

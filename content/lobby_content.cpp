/*
 * Joins the configuration routine and the content flow behind one ContentHost. Both are given the
 * same runner, which is held by reference and so must outlive the host; DigestRules is the rule
 * set handed to the flow.
 */
#include "content/lobby_content.h"

#include "content/content_flow.h"
#include "content/remote_config.h"
#include "content/update_rules.h"
#include "engine/component.h"

namespace content {
namespace {

class LobbyContent : public core::ContentHost {
 public:
  LobbyContent(engine::Behaviour& runner, Ready ready)
      : runner_(runner), flow_(runner, std::make_unique<DigestRules>(), std::move(ready)) {}

  void OnConfig(std::function<void()> then) override {
    // Qualified, because plain OnConfig would name this member function here.
    runner_.StartRoutine(content::OnConfig(std::move(then)));
  }
  void CheckExtractResource(const std::string& space) override {
    flow_.CheckExtractResource(space);
  }

 private:
  engine::Behaviour& runner_;
  ContentFlow flow_;
};

}  // namespace

std::unique_ptr<core::ContentHost> MakeLobbyContent(engine::Behaviour& runner,
                                                    core::ContentHost::Ready ready) {
  return std::make_unique<LobbyContent>(runner, std::move(ready));
}

}  // namespace content

#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/routine.h"

namespace engine {
class Behaviour;
}

namespace content {

class DownloadTracker;
class UpdateRules;
struct FetchPlan;

// A manager's content flow for game spaces: keep or extract the shipped content, bring it up to
// the update server's state with many downloads in flight, and report the space ready. Every run
// ends in "UpdateMessage" 4 (with the readiness) or 5, unless the manager aborts it. The routines
// run on the manager's behaviour, one run per space at a time.
class ContentFlow {
 public:
  using Ready = std::function<void(const std::string& space)>;

  ContentFlow(engine::Behaviour& runner, std::unique_ptr<UpdateRules> rules, Ready ready);
  ~ContentFlow();
  ContentFlow(const ContentFlow&) = delete;
  ContentFlow& operator=(const ContentFlow&) = delete;

  // With UpdateMode: keeps a complete space and updates it, otherwise extracts then updates.
  // Without UpdateMode: reports ready at once under DebugMode, otherwise extracts afresh.
  void CheckExtractResource(const std::string& space);
  // Updates the space's content from the server.
  void OnUpdateResource(const std::string& space);
  // Asked once per frame while a download is awaited; when it returns true the run ends at once
  // with no further message.
  void set_abort_check(std::function<bool()> take_abort) { take_abort_ = std::move(take_abort); }

  DownloadTracker& downloads() { return *downloads_; }

 private:
  struct RunResult;

  bool MayStart(const std::string& space);
  void Start(const std::string& space, bool extract_first);
  engine::Routine Run(std::string space, bool extract_first);
  engine::Routine Extract(const std::string& space, RunResult& result);
  engine::Routine Update(const std::string& space, RunResult& result);
  engine::Routine FetchAll(const FetchPlan& plan, RunResult& result);
  engine::Routine Pause(double seconds, bool& aborted);

  engine::Behaviour& runner_;
  std::unique_ptr<UpdateRules> rules_;
  Ready ready_;
  std::shared_ptr<DownloadTracker> downloads_;
  std::function<bool()> take_abort_;
};

// Logs "更新失败!>" followed by `file` and sends "UpdateMessage" 5.
void ReportUpdateFailed(const std::string& file);

}  // namespace content

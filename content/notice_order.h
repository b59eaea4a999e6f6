#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "content/thread_event.h"

namespace content {

// Puts the notices of downloads that run side by side back into the order their jobs were
// queued, so that every listener hears one download's notices, then the next one's, exactly as
// if they had run one after another. Downloads are numbered from 1 in queue order; a notice of
// a later download is held until every earlier one has ended. A held run of progress notices
// keeps only its latest fraction. Main thread only.
class NoticeOrder {
 public:
  using Deliver = std::function<void(const NotiData&)>;

  // A notice of download `seq` (none: the download ended without one); `last` when the
  // download has ended. Delivers it, and whatever it releases, through `deliver`, which may
  // call DropBefore.
  void Accept(std::uint64_t seq, std::optional<NotiData> notice, bool last, const Deliver& deliver);
  // Downloads numbered below `seq` were cancelled: their notices, held or still to come, are
  // dropped, and the next one is awaited.
  void DropBefore(std::uint64_t seq);

 private:
  struct Held {
    std::vector<NotiData> notices;
    bool ended = false;
  };
  void Release(const Deliver& deliver);

  std::uint64_t next_ = 1;  // the download whose notices go straight through
  std::map<std::uint64_t, Held> held_;
};

}  // namespace content

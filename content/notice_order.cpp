/*
 * Restores queue order with one counter, next_, and a map of what came too early. Accept passes
 * the awaited download's notices straight on and stores those of later ones; when the awaited one
 * ends, Release replays what was stored. DropBefore moves the counter forward, even from within a
 * delivery.
 */
#include "content/notice_order.h"

#include <algorithm>
#include <utility>

#include "core/message.h"

namespace content {

void NoticeOrder::Accept(std::uint64_t seq, std::optional<NotiData> notice, bool last,
                         const Deliver& deliver) {
  if (seq < next_) return;  // cancelled
  if (seq > next_) {
    Held& held = held_[seq];
    if (notice) {
      const bool progress = notice->evName == core::NotiConst::UPDATE_PROGRESS;
      if (progress && !held.notices.empty() &&
          held.notices.back().evName == core::NotiConst::UPDATE_PROGRESS)
        held.notices.back() = std::move(*notice);
      else
        held.notices.push_back(std::move(*notice));
    }
    held.ended = held.ended || last;
    return;
  }
  if (notice) deliver(*notice);
  // deliver may have called DropBefore and moved next_ already; advancing it again would skip a
  // download.
  if (last && seq == next_) ++next_;
  Release(deliver);
}

void NoticeOrder::Release(const Deliver& deliver) {
  while (true) {
    auto it = held_.find(next_);
    if (it == held_.end()) return;
    const std::uint64_t seq = next_;
    // Taken out of the map before delivering, because DropBefore, called by a listener, erases
    // from held_.
    Held held = std::move(it->second);
    held_.erase(it);
    for (const NotiData& notice : held.notices) {
      if (seq != next_) break;  // a listener cancelled this download meanwhile
      deliver(notice);
    }
    if (seq != next_) continue;
    if (!held.ended) return;  // its further notices go straight through
    ++next_;
  }
}

void NoticeOrder::DropBefore(std::uint64_t seq) {
  next_ = std::max(next_, seq);
  held_.erase(held_.begin(), held_.lower_bound(seq));
}

}  // namespace content

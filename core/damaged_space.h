#pragma once

#include <string>

namespace core {

// Content that fails to load although the space's update found it current (a damaged manifest or
// script bundle) is repaired at the next start: the space's local file list is set aside as
// "<list>.damaged" and an empty list takes its place, so the next update checks every file of the
// server's list by its digest and fetches what differs. Logs what was set aside and why
// (`failure` says what failed to load). Does nothing for a space without a local list or with an
// empty one (already set aside), and for a name that is not one folder.
void SetLocalFileListAside(const std::string& space, const std::string& failure);

}  // namespace core

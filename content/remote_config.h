#pragma once

#include <functional>
#include <string>

#include "engine/routine.h"

namespace content {

// Applies the remote configuration document to the settings: "openUpdateAndroid" sets
// UpdateMode (true only for the text "1"), "mode" "Release" removes the log viewer "Reporter",
// "webUrl" becomes WebUrl and "loader" Loader. Throws std::runtime_error at the first step that
// needs what the document lacks; the steps before it keep their effect.
void ApplyRemoteConfig(const std::string& text);

// The routine "OnConfig": fetches the document at InitUrl and applies it, then calls `then`
// (the lobby's content check). A failed fetch or an unusable document is logged and ends the
// routine without calling `then`.
engine::Routine OnConfig(std::function<void()> then);

}  // namespace content

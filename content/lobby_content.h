#pragma once

#include <memory>

#include "core/content_host.h"

namespace content {

// The game manager's content flow: the remote configuration ("OnConfig"), then the content
// check and update of a space with every listed file checked against its digest.
std::unique_ptr<core::ContentHost> MakeLobbyContent(engine::Behaviour& runner,
                                                    core::ContentHost::Ready ready);

}  // namespace content

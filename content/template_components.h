#pragma once

namespace content {

// Makes the built-in loading screen and no-network dialog ("Local/Load", "Local/Tip") usable:
// registers the template component types they use (images, texts, the slider, the button and
// the two views) and installs the loader that builds them from the built-in resources.
void InstallBuiltinTemplates();

}  // namespace content

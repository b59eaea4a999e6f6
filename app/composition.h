#pragma once

namespace app {

// Wires the areas into the core: the manager creators of the start-up registry and the game
// manager's content flow. Call before start-up; calling it again changes nothing.
void ComposeShell();

}  // namespace app

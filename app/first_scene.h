#pragma once

namespace engine {
class SceneObject;
}

namespace app {

// Builds the first scene: the manager host "GameManager" and the view that starts the
// application. Returns the manager host.
engine::SceneObject* BuildFirstScene();

}  // namespace app

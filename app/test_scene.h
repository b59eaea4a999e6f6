#pragma once

#include <string>

namespace engine {
class SceneObject;
}

namespace app {

// Builds the developer test scene: one game space's scripts run without the hall and without
// any server. The managers start as in the application except the game manager (no content
// update); the scripts are read as loose files from DATA/SPACE/lua (the space's source folder
// as hallpack reads it); once the space's entry script SPACE/SPACE has run, the network
// simulator's panel starts, which hands DATA/Art/SPACE/Config/SPACESimulatorData.lua to the
// scripts' "NetSimulator" module. Returns the manager host.
engine::SceneObject* BuildTestScene(const std::string& space);

}  // namespace app

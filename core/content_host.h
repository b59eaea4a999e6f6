#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {
class Behaviour;
}

namespace core {

// The lobby's content flow as the game manager drives it: the remote configuration, then the
// content check of a space. The content area implements it; the application supplies the
// factory (GameManager::SetContentFlowFactory) before start-up.
class ContentHost {
 public:
  // Called once a space's content is up to date.
  using Ready = std::function<void(const std::string& space)>;
  // Makes the flow whose routines run on `runner`.
  using Factory = std::function<std::unique_ptr<ContentHost>(engine::Behaviour& runner, Ready)>;

  virtual ~ContentHost() = default;
  // Fetches and applies the remote configuration, then calls `then`.
  virtual void OnConfig(std::function<void()> then) = 0;
  // Keeps or copies the space's shipped content, then brings it up to the update server's
  // state; ends in Ready or in "UpdateMessage" 5.
  virtual void CheckExtractResource(const std::string& space) = 0;
};

}  // namespace core

#pragma once

#include <memory>
#include <string>

#include "core/base.h"
#include "core/content_host.h"
#include "engine/scoped_values.h"

namespace core {

// The manager host's game manager: checks the network, fixes the frame rate and screen sleep,
// starts the lobby's content flow, joins the start rendezvous and makes the per-frame call.
class GameManager : public Manager {
 public:
  GameManager();
  ~GameManager() override;

  // Class-wide state shared by every user.
  static inline bool isNetwork = true;
  static inline bool flag = false;
  static inline bool initialize = false;

  static inline const std::string kLobby = "Lobby";
  static constexpr int kFrameRate = 30;

  // How every game manager makes its content flow (the application supplies the content
  // area's); without one, the lobby's content is never checked.
  static void SetContentFlowFactory(ContentHost::Factory factory);

  // Starts the lobby's content flow: the remote configuration when UpdateMode is set,
  // otherwise the content check of the lobby directly.
  void Initialize();
  // The start rendezvous: the first caller only marks its arrival; every later caller starts
  // the space's scripts.
  void OnInitialize(const std::string& space);
  // The per-frame script call "InitGame"."update".
  void Update();
  // Whether the lobby's own script (Lobby/Lobby) ran to its end. `initialize` only says that
  // the start was asked for.
  bool lobby_script_ran() const { return lobby_script_ran_; }

  // Keeps or copies the space's shipped content, then brings it up to the update server's state
  // (every listed file checked against its digest); ends in OnResourceInited or in
  // "UpdateMessage" 5.
  void CheckExtractResource(const std::string& space);
  // The space's content is ready: loads its bundle manifest, then joins the rendezvous.
  void OnResourceInited(const std::string& space);

 protected:
  void OnCreate() override;
  void OnFrame() override { Update(); }
  void OnDestroy() override;

 private:
  std::unique_ptr<ContentHost> content_;
  bool lobby_script_ran_ = false;
};

// Whether the application's start-up is still to come and the game manager's class-wide state,
// given back when the object goes: an application started in between (by a test, say) leaves
// the process ready to start one again.
class ScopedStartUp {
 public:
  ScopedStartUp();
  ~ScopedStartUp();
  ScopedStartUp(const ScopedStartUp&) = delete;
  ScopedStartUp& operator=(const ScopedStartUp&) = delete;

 private:
  engine::ScopedValues<&GameManager::isNetwork, &GameManager::flag, &GameManager::initialize>
      game_manager_;
  bool pending_;
};

}  // namespace core

#pragma once

#include <memory>
#include <string>

#include "core/base.h"
#include "core/content_host.h"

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

}  // namespace core

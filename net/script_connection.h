#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/base.h"
#include "core/script_host.h"
#include "engine/component.h"
#include "engine/object.h"
#include "net/host_resolver.h"
#include "net/isocket.h"

namespace net {

class CCmdData;
class NetDelegate;

// One game-server connection for the scripts, as a component of the manager host. It owns one
// NetDelegate at a time, polls it on every fixed step, and turns each event of the connection
// into a by-name call of the script module given to Connect (m_Lua + "." + event, or the global
// function when m_Lua is empty). Events raised on the connection's threads reach the scripts
// through the main-thread dispatcher, in the order they happened; pause, focus and quit call the
// scripts directly. `Host` is the component base: engine::Behaviour (NetworkBase) or
// core::Manager (NetworkManager).
//
// Threads: the ISocket reports come from the main thread (polls, sends, close, connect waits)
// and from the connection's worker (connect completion, heartbeat); they only set isConnect,
// let go of the connection that reported and queue script calls. Everything else is main
// thread. m_socket is under a small lock, isConnect is atomic. A connection never dies inside
// one of its own reports: one that leaves the component is kept until the main thread releases
// it, outside any call of the connection.
template <class Host>
class ScriptConnection : public Host, public ISocket {
 public:
  ~ScriptConnection() override;

  // Blocks for the name resolution (at most HostResolver::kLimit) and the connect wait (at most
  // timeOut ms). Throws NetError for an address that resolves to no numeric address.
  bool Connect(const std::string& luaName, const std::string& ip, std::uint16_t port,
               std::int32_t timeOut, bool isSendHeartBeat);
  // A connection object exists and is connected.
  bool IsConnect() const;
  // Sends the command with the first getDataSize() bytes of its buffer (0 means the whole
  // buffer, which is too large: PacketError). Logs an error and sends nothing when not connected.
  void SendMessage(const CCmdData& cmddata);
  // Sends only the command's codes, with an empty body.
  void SendMessageCMD(const CCmdData& cmddata);
  // Closes the current connection; it reports the disconnect.
  void Close();

  // ISocket: the reports of a connection object, on the thread that raised them.
  void OnSocketConnectSuccess(NetDelegate& socket) override { OnSocketConnectSuccess(&socket); }
  void OnSocketDisConnect(NetDelegate& socket) override { OnSocketDisConnect(&socket); }
  void OnSocketConnectTimout(NetDelegate& socket) override { OnSocketConnectTimout(&socket); }
  void OnSocketException(NetDelegate& socket, const std::string& exception) override {
    OnSocketException(&socket, exception);
  }
  void ReceiveMessage(NetDelegate& socket, std::int32_t mainCmd, std::int32_t subCmd,
                      std::vector<std::uint8_t> dataBytes, std::uint16_t dataSize) override {
    ReceiveMessage(&socket, mainCmd, subCmd, std::move(dataBytes), dataSize);
  }
  // The same reports for a reporter that may not be a connection object at all (the scripts
  // make them with nothing): only a report of the current connection lets go of it.
  void OnSocketConnectSuccess(const NetDelegate* socket);
  void OnSocketDisConnect(const NetDelegate* socket);
  void OnSocketConnectTimout(const NetDelegate* socket);
  void OnSocketException(const NetDelegate* socket, const std::string& exception);
  // Throws NetError when dataSize is more than dataBytes holds.
  void ReceiveMessage(const NetDelegate* socket, std::int32_t mainCmd, std::int32_t subCmd,
                      std::vector<std::uint8_t> dataBytes, std::uint16_t dataSize);

  // The current connection object (none before Connect and after it left).
  std::shared_ptr<NetDelegate> socket() const;
  // The module the callbacks go to.
  const std::string& lua_module() const { return m_Lua; }

 protected:
  // `reconnectionNamesFailure`: "OnSocketReconnection" after a failure while connected also
  // gets the failure text.
  explicit ScriptConnection(bool reconnectionNamesFailure);

  void OnCreate() override;
  void OnFixedStep() override;
  void OnPause(bool paused) override;
  void OnFocus(bool focused) override;
  // Tells the scripts, then closes the connection (also when the script's function fails).
  void OnQuit() override;
  // Releases the connection without telling the scripts.
  void OnDestroy() override;

 private:
  template <class Call>
  void Queue(Call call);
  void QueueCall(const char* function);
  // `failure`: the text of the failure that ended a connection, when there was one.
  void QueueReconnection(std::optional<std::string> failure);
  void CallScript(const char* function, const core::ScriptValues& args = {});
  // The current connection leaves the component if `socket` is it.
  void LetGo(const NetDelegate* socket);
  // Main thread only: destroys the connections that left.
  void ReleaseRetired();
  // Main thread only: every connection leaves, unregistered, and is destroyed silently.
  void ReleaseAll();

  mutable std::mutex socket_lock_;
  std::shared_ptr<NetDelegate> m_socket;  // under socket_lock_
  std::atomic<bool> isConnect{false};
  std::string m_Ip;
  std::uint16_t m_Port = 0;
  std::string m_Lua;

  // Under socket_lock_: connections that left and wait for the main thread to release them.
  std::vector<std::shared_ptr<NetDelegate>> retired_;
  // This component for queued calls, made on the main thread so reports never have to.
  engine::Ref<ScriptConnection> self_;
  const bool reconnectionNamesFailure_;
  HostResolver resolver_;
};

extern template class ScriptConnection<engine::Behaviour>;
extern template class ScriptConnection<core::Manager>;

}  // namespace net

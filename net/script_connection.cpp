/*
 * Carries one game-server connection between a script module and a NetDelegate. Connect creates
 * the delegate, OnFixedStep polls it, and its reports come back through the ISocket overloads,
 * which queue script calls for the main thread. A delegate that is finished moves from m_socket to
 * retired_ and is released by the next OnFixedStep or Connect, outside its own report. OnDestroy
 * and the destructor instead unregister this component from the delegates before dropping them.
 */
#include "net/script_connection.h"

#include <utility>

#include "core/loom.h"
#include "core/util.h"
#include "engine/log.h"
#include "net/cmd_data.h"
#include "net/net_delegate.h"
#include "net/net_error.h"

namespace net {

template <class Host>
ScriptConnection<Host>::ScriptConnection(bool reconnectionNamesFailure)
    : reconnectionNamesFailure_(reconnectionNamesFailure) {}

template <class Host>
ScriptConnection<Host>::~ScriptConnection() {
  ReleaseAll();  // a component destroyed before it was created never saw OnDestroy
}

template <class Host>
void ScriptConnection<Host>::OnCreate() {
  Host::OnCreate();
  if (!self_) self_ = engine::Ref<ScriptConnection>(this);
}

template <class Host>
bool ScriptConnection<Host>::Connect(const std::string& luaName, const std::string& ip,
                                     std::uint16_t port, std::int32_t timeOut,
                                     bool isSendHeartBeat) {
  m_Ip = ip;
  m_Port = port;
  if (!core::Util::NetAvailable()) QueueReconnection(std::nullopt);
  // Returns before m_Lua changes, so the module that opened a live connection goes on receiving
  // its events.
  if (const auto current = socket(); current && current->Connected()) return true;
  m_Lua = luaName;
  if (!self_) self_ = engine::Ref<ScriptConnection>(this);

  const ConnectTarget target = resolver_.Resolve(ip);
  const bool v6 = target.family == AddressFamily::InterNetworkV6;
  engine::Log::Info(v6 ? "Connect InterNetworkV6" : "Connect InterNetwork");
  auto connection = std::make_shared<NetDelegate>(target.family);
  // Registered before the connect starts, so that reports raised during the wait already find this
  // component.
  connection->Regiester(this);
  {
    std::lock_guard lock(socket_lock_);
    // The previous object goes without being closed: destroying it closes its socket silently.
    if (m_socket) retired_.push_back(std::move(m_socket));
    m_socket = connection;
  }
  // Called after the block above has unlocked, because ReleaseRetired takes the same non-recursive
  // mutex.
  ReleaseRetired();
  connection->SetIpAddress(target.address, port);
  // Goes through the local pointer, since a failure reported during the wait may already have
  // moved m_socket to retired_.
  return connection->Connect(timeOut, isSendHeartBeat);
}

template <class Host>
bool ScriptConnection<Host>::IsConnect() const {
  // The local copy keeps the object alive through the call even if a report on the worker lets go
  // of it meanwhile.
  const auto current = socket();
  return current && current->Connected();
}

namespace {

// The connection to send on, or none after logging why not.
std::shared_ptr<NetDelegate> SendingSocket(std::shared_ptr<NetDelegate> current) {
  if (current && current->Connected()) return current;
  engine::Log::Error("Not connected to the login server!");
  return nullptr;
}

}  // namespace

template <class Host>
void ScriptConnection<Host>::SendMessage(const CCmdData& cmddata) {
  if (const auto current = SendingSocket(socket()))
    current->Send(cmddata.getMainCmd(), cmddata.getSubCmd(), cmddata.getDataBuffer(),
                  cmddata.getDataSize());
}

template <class Host>
void ScriptConnection<Host>::SendMessageCMD(const CCmdData& cmddata) {
  if (const auto current = SendingSocket(socket()))
    current->Send(cmddata.getMainCmd(), cmddata.getSubCmd());
}

template <class Host>
void ScriptConnection<Host>::Close() {
  const auto current = socket();
  if (!current) return;
  try {
    current->Disconnect();  // its own report queues "OnSocketDisConnect"
  } catch (const std::exception& e) {
    engine::Log::Warning(std::string("closing the connection failed: ") + e.what());
    QueueCall("OnSocketDisConnect");
  }
  // Usually finds nothing to do, because the disconnect report has already let go of the object.
  // It matters when Disconnect threw before reporting.
  LetGo(current.get());
}

template <class Host>
void ScriptConnection<Host>::OnSocketConnectSuccess(const NetDelegate*) {
  isConnect = true;
  QueueCall("OnSocketConnectSuccess");
}

template <class Host>
void ScriptConnection<Host>::OnSocketDisConnect(const NetDelegate* socket) {
  isConnect = false;
  QueueCall("OnSocketDisConnect");
  LetGo(socket);
}

template <class Host>
void ScriptConnection<Host>::OnSocketConnectTimout(const NetDelegate*) {
  isConnect = false;
  engine::Log::Info("连接超时");
  QueueCall("OnSocketConnectTimout");
}

template <class Host>
void ScriptConnection<Host>::OnSocketException(const NetDelegate* socket,
                                               const std::string& exception) {
  engine::Log::Info("OnSocketException " + exception);
  LetGo(socket);
  // Reads and clears the flag in one step, so of two failures reported at once by different
  // threads only one asks for a reconnection. A failure before any successful connect takes the
  // other branch.
  if (isConnect.exchange(false)) {
    QueueReconnection(exception);
  } else {
    Queue([exception](ScriptConnection& c) { c.CallScript("OnSocketException", {exception}); });
  }
}

template <class Host>
void ScriptConnection<Host>::ReceiveMessage(const NetDelegate*, std::int32_t mainCmd,
                                            std::int32_t subCmd,
                                            std::vector<std::uint8_t> dataBytes,
                                            std::uint16_t dataSize) {
  // Checked here rather than in the queued call, so that the exception reaches the reporter and
  // not the dispatcher.
  if (dataSize > dataBytes.size())
    throw NetError("ReceiveMessage: " + std::to_string(dataSize) + " bytes announced, but only " +
                   std::to_string(dataBytes.size()) + " given");
  Queue([mainCmd, subCmd, body = std::move(dataBytes), dataSize](ScriptConnection& c) {
    // Received commands are always read packed; the script gets the only reference.
    std::shared_ptr<CCmdData> command = CCmdData::create(CCmdData::STYLE_NO_FILL);
    command->setCmdInfo(static_cast<std::uint16_t>(mainCmd), static_cast<std::uint16_t>(subCmd));
    if (dataSize != 0) command->recvPacket(body, dataSize);
    c.CallScript("Receive", {std::any(std::move(command))});
  });
}

template <class Host>
std::shared_ptr<NetDelegate> ScriptConnection<Host>::socket() const {
  std::lock_guard lock(socket_lock_);
  return m_socket;
}

template <class Host>
void ScriptConnection<Host>::OnFixedStep() {
  // Runs even without a current connection, since a disconnect leaves m_socket empty while its
  // object still waits in retired_.
  ReleaseRetired();
  const auto current = socket();
  if (!current || !current->Connected()) return;
  if (core::Util::NetAvailable()) {
    current->Recv();
  } else {
    // Closing first puts "OnSocketDisConnect" into the queue ahead of "OnSocketReconnection".
    Close();
    QueueReconnection(std::nullopt);
  }
}

template <class Host>
void ScriptConnection<Host>::OnPause(bool paused) {
  if (socket()) CallScript("OnApplicationPause", {paused, m_Ip, static_cast<double>(m_Port)});
}

template <class Host>
void ScriptConnection<Host>::OnFocus(bool focused) {
  if (socket()) CallScript("OnApplicationFocus", {focused, m_Ip, static_cast<double>(m_Port)});
}

template <class Host>
void ScriptConnection<Host>::OnQuit() {
  if (!socket()) return;
  try {
    CallScript("OnApplicationQuit");
  } catch (...) {
    Close();
    throw;
  }
  Close();
}

template <class Host>
void ScriptConnection<Host>::OnDestroy() {
  ReleaseAll();
  m_Lua.clear();
  Host::OnDestroy();
}

template <class Host>
template <class Call>
void ScriptConnection<Host>::Queue(Call call) {
  // Captures self_ instead of a raw this, because the component may be gone when the call runs; a
  // null reference then drops the call.
  core::Loom::QueueOnMainThread([self = self_, call = std::move(call)] {
    if (ScriptConnection* alive = self.get()) call(*alive);
  });
}

template <class Host>
void ScriptConnection<Host>::QueueCall(const char* function) {
  // Only the pointer is captured, so the name must outlive the queue; the callers here pass string
  // literals.
  Queue([function](ScriptConnection& c) { c.CallScript(function); });
}

template <class Host>
void ScriptConnection<Host>::QueueReconnection(std::optional<std::string> failure) {
  Queue([failure = std::move(failure)](ScriptConnection& c) {
    // Address and port are read when the call runs, not when it was queued, so a Connect in
    // between changes what the script receives.
    core::ScriptValues args{c.m_Ip, static_cast<double>(c.m_Port)};
    if (failure && c.reconnectionNamesFailure_) args.emplace_back(*failure);
    c.CallScript("OnSocketReconnection", args);
  });
}

template <class Host>
void ScriptConnection<Host>::CallScript(const char* function, const core::ScriptValues& args) {
  core::Util::CallMethod(m_Lua, function, args);
}

template <class Host>
void ScriptConnection<Host>::LetGo(const NetDelegate* socket) {
  std::lock_guard lock(socket_lock_);
  // Matching by identity keeps a late report of a replaced connection from dropping its successor.
  // Null, as passed for reports made by scripts, matches nothing.
  if (socket && m_socket.get() == socket) retired_.push_back(std::move(m_socket));
}

template <class Host>
void ScriptConnection<Host>::ReleaseRetired() {
  // Declared outside the locked block so that it is destroyed after the unlock. Otherwise a report
  // waiting for the lock in LetGo and a destructor waiting for that report would block each other.
  std::vector<std::shared_ptr<NetDelegate>> released;
  {
    std::lock_guard lock(socket_lock_);
    if (retired_.empty()) return;
    released.swap(retired_);
  }
  // Destroyed here, outside the lock: a destructor waits for its worker's report to finish.
}

template <class Host>
void ScriptConnection<Host>::ReleaseAll() {
  std::vector<std::shared_ptr<NetDelegate>> released;
  {
    std::lock_guard lock(socket_lock_);
    released.swap(retired_);
    if (m_socket) released.push_back(std::move(m_socket));
  }
  // Unregistering comes before the destruction at the end of this function, so that closing the
  // sockets does not call back into a component that is going away.
  for (const auto& connection : released) connection->Regiester(nullptr);
}

// The member definitions are in this source file, so a further host type needs its own
// instantiation here and an extern declaration in the header.
template class ScriptConnection<engine::Behaviour>;
template class ScriptConnection<core::Manager>;

}  // namespace net

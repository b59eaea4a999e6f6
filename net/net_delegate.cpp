/*
 * Carries one game-server connection from connect to close. The constructor opens the socket and
 * starts a worker thread that runs the io_context; Connect starts the attempt and waits, and
 * OnConnectCompleted sets the cipher keys and marks the line up. From then on Send frames, ciphers
 * and writes a command, while Recv polls for a packet and hands it to ReadData. SetIpAddress must
 * come before Connect, and Close ends the object's use, since the socket is not opened again.
 */
#include "net/net_delegate.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "engine/log.h"
#include "net/global_def.h"
#include "net/isocket.h"
#include "net/net_error.h"
#include "net/packet_receiver.h"
#include "net/packet_util.h"

namespace net {
namespace {

using asio::ip::tcp;

const std::map<int, std::string>& CommandNames() {
  static const std::map<int, std::string> names = {
      {5, "MDM_GP_BANK"},           {6, "MDM_GP_NEW"},
      {11, "MDM_GR_LOGON"},         {15, "MDM_GP_LOGON_MOBILE"},
      {17, "MDM_GP_SERVER_LIST"},   {19, "MDM_GP_SYSTEM"},
      {22, "MDM_GR_USER||GP_USER"}, {23, "MDM_GR_ROOMCARD||MDM_GP_REG"},
      {31, "MDM_GP_LOGON"},         {33, "MDM_GR_INFO"},
      {44, "MDM_GR_STATUS"},        {95, "MDM_GF_ROOMCARD"},
      {96, "MDM_GF_BANK"},          {97, "MDM_GF_PRESENT"},
      {98, "MDM_GF_FRAME"},         {99, "MDM_GF_GAME"},
  };
  return names;
}

bool IsHeartbeat(std::uint16_t main, std::uint16_t sub) {
  return main == GlobalDef::MDM_KN_COMMAND && sub == GlobalDef::SUB_KN_DETECT_SOCKET;
}

// The socket as a byte source for the receive path: what is waiting, without blocking.
class SocketSource : public ByteSource {
 public:
  explicit SocketSource(tcp::socket& socket) : socket_(socket) {}
  // Sorts the outcomes of one read: {0, false} when nothing is waiting, {0, true} when the peer
  // has closed, the byte count when data came. Other errors throw ReceiveError.
  Received Receive(std::span<std::uint8_t> into) override {
    asio::error_code error;
    const std::size_t count = socket_.read_some(asio::buffer(into.data(), into.size()), error);
    if (error == asio::error::would_block || error == asio::error::try_again) return {0, false};
    if (error == asio::error::eof) return {0, true};
    if (error) throw ReceiveError("receiving failed: " + error.message());
    return {count, false};
  }

 private:
  tcp::socket& socket_;
};

// The main thread's wait for the connect completion.
struct ConnectWait {
  std::mutex mutex;
  std::condition_variable done;
  // Covers a completion that comes before the wait begins, and wake-ups without cause.
  bool finished = false;

  void Finish() {
    std::lock_guard lock(mutex);
    finished = true;
    done.notify_all();
  }
  bool WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex);
    return done.wait_for(lock, timeout, [this] { return finished; });
  }
};

}  // namespace

struct NetDelegate::Impl {
  Impl(NetDelegate& owner, AddressFamily family, std::shared_ptr<const ProtocolProfile> cipher)
      : self(&owner), profile(cipher ? std::move(cipher) : ProtocolProfile::Active()) {
    _socket.emplace(io);
    asio::error_code error;
    _socket->open(family == AddressFamily::InterNetworkV6 ? tcp::v6() : tcp::v4(), error);
    // Without this, read_some and write_some could block the caller's thread while _lock is held.
    if (!error) _socket->non_blocking(true, error);
    if (error)
      throw NetError(std::string("cannot create an ") +
                     (family == AddressFamily::InterNetworkV6 ? "IPv6" : "IPv4") +
                     " TCP socket: " + error.message());
  }

  // Reports to the owner, with no lock held.
  template <class Call>
  void Report(Call call) {
    // The pointer is loaded once, so the one tested is the one called. The lock must be free here
    // because the owner may call back into Send or Disconnect, which take it again.
    if (ISocket* owner = _ISocket.load()) call(*owner, *self);
  }
  void ReportException(const std::string& text) {
    Report([&](ISocket& owner, NetDelegate& socket) { owner.OnSocketException(socket, text); });
  }

  bool Connect(std::int32_t timeOut, bool isSendHeartBeat);
  void OnConnectCompleted(const asio::error_code& error);
  void StartHeartbeat();
  void OnHeartbeatTick(const asio::error_code& error);
  bool Send(std::uint16_t main, std::uint16_t sub, std::span<const std::uint8_t> body);
  void Recv();
  void ReadData(ReceivedPacket packet);
  void Close();

  NetDelegate* self;
  std::shared_ptr<const ProtocolProfile> profile;
  // Declared before the socket and the timer, so that it outlives them.
  asio::io_context io;
  // Keeps run() from returning while no connect or timer is pending.
  asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
  std::optional<tcp::socket> _socket;  // none after close
  std::optional<tcp::endpoint> _ipEndPoint;
  asio::steady_timer timer{io};
  std::thread worker;

  std::mutex _lock;  // the cipher state, the receive path and the socket
  NetConfig _netConfig;
  // Built from profile and _netConfig, so it has to be declared after both.
  PacketReceiver receiver{*profile, _netConfig, PacketReceiver::Peer::kServer, kStallTimeout};
  bool lineUp = false;  // under _lock: the connect completed and the line has not dropped since

  std::atomic<int> _socketState{STATE_IDLE};
  std::atomic<ISocket*> _ISocket{nullptr};
  bool _isSendHeartBeat = false;
  std::chrono::milliseconds heartbeatInterval = kHeartbeatInterval;
};

NetDelegate::NetDelegate(AddressFamily addressFamily,
                         std::shared_ptr<const ProtocolProfile> profile)
    : impl_(std::make_unique<Impl>(*this, addressFamily, std::move(profile))) {
  impl_->worker = std::thread([impl = impl_.get()] {
    // run() returns normally once the destructor stops io. An exception from a handler leaves
    // run() early, and the loop enters it again so that later handlers still get served.
    while (true) {
      try {
        impl->io.run();
        return;
      } catch (const std::exception& error) {  // thrown by an owner's report
        engine::Log::Error(std::string("net worker: ") + error.what());
      }
    }
  });
}

NetDelegate::~NetDelegate() {
  // stop() makes run() return in spite of the work guard. The join must finish before impl_ is
  // destroyed, as the worker and its handlers use a plain pointer to it.
  impl_->io.stop();
  impl_->worker.join();
}

void NetDelegate::Regiester(ISocket* socket) {
  impl_->_ISocket = socket;
}

void NetDelegate::SetIpAddress(const std::string& ipAddress, std::int32_t port) {
  asio::error_code error;
  const asio::ip::address address = asio::ip::make_address(ipAddress, error);
  if (error) throw NetError("\"" + ipAddress + "\" is not a numeric IPv4 or IPv6 address");
  if (port < 0 || port > 65535) throw NetError("port " + std::to_string(port) + " is out of range");
  std::lock_guard lock(impl_->_lock);
  impl_->_ipEndPoint.emplace(address, static_cast<std::uint16_t>(port));
}

void NetDelegate::SetHeartbeatInterval(std::chrono::milliseconds interval) {
  // Not locked: StartHeartbeat reads this field on the worker thread, which is why it has to be
  // set before Connect.
  impl_->heartbeatInterval = interval;
}

void NetDelegate::SetStallTimeout(std::chrono::milliseconds timeout) {
  std::lock_guard lock(impl_->_lock);
  impl_->receiver.SetStallTimeout(timeout);
}

bool NetDelegate::Connect(std::int32_t timeOut, bool isSendHeartBeat) {
  return impl_->Connect(timeOut, isSendHeartBeat);
}

// Starts the attempt and sleeps until the worker signals its end. The wait object is shared with
// the handler, because after a time-out this call has returned while the handler may still run
// Finish.
bool NetDelegate::Impl::Connect(std::int32_t timeOut, bool isSendHeartBeat) {
  auto wait = std::make_shared<ConnectWait>();
  {
    std::unique_lock lock(_lock);
    if (!_socket || !_ipEndPoint) {
      lock.unlock();
      ReportException("Socket is null!");
      return false;
    }
    // Set before the attempt starts, since OnConnectCompleted moves to STATE_CONNECTED only from
    // this state.
    _socketState = STATE_CONNECTING;
    _isSendHeartBeat = isSendHeartBeat;
    try {
      _socket->async_connect(*_ipEndPoint, [this, wait](const asio::error_code& error) {
        OnConnectCompleted(error);
        // Signalled after OnConnectCompleted, so its reports have returned by the time Connect
        // returns true.
        wait->Finish();
      });
    } catch (const std::exception& error) {
      lock.unlock();
      ReportException(error.what());
      return false;
    }
  }
  // A negative timeOut counts as 0, which succeeds only if the attempt has already ended.
  if (wait->WaitFor(std::chrono::milliseconds(std::max(timeOut, 0)))) return true;
  Report([](ISocket& owner, NetDelegate& socket) { owner.OnSocketConnectTimout(socket); });
  return false;
}

// Runs on the worker thread. The state changes last, after OnSocketConnectSuccess has returned, so
// Recv does nothing until then; Send goes by lineUp and already works from inside that report.
void NetDelegate::Impl::OnConnectCompleted(const asio::error_code& error) {
  std::size_t waiting = 0;
  {
    std::lock_guard lock(_lock);
    if (!_socket) return;  // closed in the meantime
    if (!error) {
      // The keys come before lineUp under the same lock, so Send cannot cipher a packet before
      // they are set.
      _netConfig.Establish(profile->initialKey);
      lineUp = true;
      asio::error_code ignored;
      waiting = _socket->available(ignored);
    }
  }
  if (error) {
    ReportException(error.message());  // the state stays STATE_CONNECTING
    return;
  }
  engine::Log::Info("_socket.Connectedtrue");  // the socket's connected flag, true by now
  engine::Log::Info("_socket.Connected" + std::to_string(waiting));
  if (_isSendHeartBeat) StartHeartbeat();
  Report([](ISocket& owner, NetDelegate& socket) { owner.OnSocketConnectSuccess(socket); });
  // Unless a close came first.
  int expected = STATE_CONNECTING;
  // If the owner closed the connection during the report, the state is STATE_IDLE by now and stays
  // so; a plain store would mark a closed connection as connected.
  _socketState.compare_exchange_strong(expected, STATE_CONNECTED);
}

void NetDelegate::Impl::StartHeartbeat() {
  timer.expires_after(heartbeatInterval);
  timer.async_wait([this](const asio::error_code& error) { OnHeartbeatTick(error); });
}

void NetDelegate::Impl::OnHeartbeatTick(const asio::error_code& error) {
  if (error) return;
  bool alive;
  {
    std::lock_guard lock(_lock);
    alive = _socket && lineUp;
  }
  // Checked before Send, which on a dropped line would call Close and report from this worker
  // thread.
  if (!alive) return;  // the timer stops
  Send(GlobalDef::MDM_KN_COMMAND, GlobalDef::SUB_KN_DETECT_SOCKET, {});
  StartHeartbeat();
}

bool NetDelegate::Connected() const {
  return impl_->_socketState == STATE_CONNECTED;
}

int NetDelegate::State() const {
  return impl_->_socketState;
}

bool NetDelegate::Send(std::uint16_t mainCmdID, std::uint16_t subCmdID,
                       std::span<const std::uint8_t> dataBytes, std::int32_t dataLength) {
  // Must precede first(), which is undefined for a count beyond the span: dataLength 10 with a
  // 4-byte body throws here.
  if (dataLength < 0 || static_cast<std::size_t>(dataLength) > dataBytes.size())
    throw PacketError("cannot send " + std::to_string(dataLength) + " bytes of a body of " +
                      std::to_string(dataBytes.size()));
  return impl_->Send(mainCmdID, subCmdID,
                     dataLength == 0 ? dataBytes : dataBytes.first(dataLength));
}

bool NetDelegate::Send(std::uint16_t mainCmdID, std::uint16_t subCmdID) {
  return impl_->Send(mainCmdID, subCmdID, {});
}

// Builds head plus body, ciphers it and writes it in one hold of _lock. The send key moves on with
// each packet, so a heartbeat from the worker and a command from the main thread must reach the
// socket in the order they were ciphered.
bool NetDelegate::Impl::Send(std::uint16_t main, std::uint16_t sub,
                             std::span<const std::uint8_t> body) {
  constexpr int kHeadSize = sizeof(CMD_Head);
  if (body.size() > GlobalDef::SOCKET_BUFFER - kHeadSize)
    throw PacketError("cannot send a body of " + std::to_string(body.size()) +
                      " bytes: the largest is " + std::to_string(GlobalDef::SOCKET_PACKET));
  std::unique_lock lock(_lock);
  if (!_socket) {
    lock.unlock();
    ReportException("Socket is null!");
    return false;
  }
  if (!lineUp) {
    // Close takes _lock itself, and one thread may not lock a std::mutex twice.
    lock.unlock();
    Close();
    return false;
  }
  std::vector<std::uint8_t> packet(GlobalDef::SOCKET_BUFFER);
  auto head = PacketUtil::Create<CMD_Head>();
  head.CommandInfo = {main, sub};
  std::memcpy(packet.data(), &head, kHeadSize);
  if (!body.empty()) std::memcpy(packet.data() + kHeadSize, body.data(), body.size());
  const std::uint16_t wireSize = PacketUtil::EncryptBuffer(
      packet, static_cast<std::uint16_t>(kHeadSize + body.size()), _netConfig, *profile);
  ShowPackageName(main, sub, wireSize, false);

  std::size_t written = 0;
  asio::error_code error;
  // One call may take only part. With wireSize 100, writes of 60 and 40 finish the packet; 60 and
  // then a full socket buffer leave written at 60, and the connection is closed below.
  while (written < wireSize && !error)
    written +=
        _socket->write_some(asio::buffer(packet.data() + written, wireSize - written), error);
  const bool full = error == asio::error::would_block || error == asio::error::try_again;
  if (error && !full) lineUp = false;  // the next poll or send closes
  lock.unlock();

  if (written == wireSize) return true;
  if (!full) {
    ReportException("sending failed: " + error.message());
    return false;
  }
  // Part of a packet went out: the server's stream can no longer be followed.
  engine::Log::Error("sendCount " + std::to_string(written));
  ReportException("the socket took only " + std::to_string(written) + " of the " +
                  std::to_string(wireSize) + " bytes of a packet; the connection cannot go on");
  Close();
  return false;
}

void NetDelegate::Recv() {
  impl_->Recv();
}

void NetDelegate::Impl::Recv() {
  // Polls made before the connect report has returned, or after a close, end here silently.
  if (_socketState != STATE_CONNECTED) return;
  std::unique_lock lock(_lock);
  if (!_socket) {
    lock.unlock();
    ReportException("Socket is null!");
    return;
  }
  if (!lineUp) {
    lock.unlock();
    Close();
    return;
  }
  PacketReceiver::Result result;
  std::string failure;
  try {
    SocketSource source(*_socket);
    result = receiver.Poll(source, PacketFramer::Clock::now());
  } catch (const std::exception& error) {
    failure = error.what();
  }
  // Makes the Close below skip the shutdown and report "The server is not connected !!!" before
  // the disconnect. A caught failure leaves lineUp as it is, so the owner gets the failure text
  // without that second exception.
  if (result.status == PacketFramer::Status::kPeerClosed) lineUp = false;
  lock.unlock();

  if (!failure.empty()) {
    ReportException(failure);
    Close();
  } else if (result.status == PacketFramer::Status::kPeerClosed) {
    Close();
  } else if (result.status == PacketFramer::Status::kComplete) {
    ReadData(std::move(result.packet));
  }
}

void NetDelegate::Impl::ReadData(ReceivedPacket packet) {
  const auto length = static_cast<std::uint16_t>(packet.body.size());
  if (IsHeartbeat(packet.mainCmd, packet.subCmd)) {
    try {
      Send(packet.mainCmd, packet.subCmd, packet.body);
    } catch (const PacketError& error) {  // a body too large to answer on a first packet
      ReportException(std::string("cannot answer the server's heartbeat: ") + error.what());
      Close();
    }
    return;
  }
  ShowPackageName(packet.mainCmd, packet.subCmd, length, true);
  Report([&](ISocket& owner, NetDelegate& socket) {
    owner.ReceiveMessage(socket, packet.mainCmd, packet.subCmd, std::move(packet.body), length);
  });
}

void NetDelegate::Disconnect() {
  impl_->Close();
}

void NetDelegate::Impl::Close() {
  // Stays true when the socket is already gone, so a repeated Close reports just the disconnect,
  // without the exception.
  bool wasUp = true;
  {
    std::lock_guard lock(_lock);
    receiver.Reset();
    _netConfig.Reset();
    _socketState = STATE_IDLE;
    if (_socket) {
      asio::error_code ignored;
      wasUp = lineUp;
      if (lineUp) _socket->shutdown(tcp::socket::shutdown_both, ignored);
      _socket->close(ignored);
      // The empty optional is what the other methods test. It also covers a connect still pending:
      // its handler finds no socket and returns without a report.
      _socket.reset();
      lineUp = false;
    }
  }
  if (!wasUp) ReportException("The server is not connected !!!");
  Report([](ISocket& owner, NetDelegate& socket) { owner.OnSocketDisConnect(socket); });
}

void NetDelegate::ShowPackageName(std::uint16_t main, std::uint16_t sub, std::int32_t size,
                                  bool isRecv) {
  if (IsHeartbeat(main, sub) || (main == 77 && sub == 100)) return;
  const auto& names = CommandNames();
  const auto name = names.find(main);
  // An example is "net send [  main:  99 #sub:  3  ]  MDM_GF_GAME len:  12"; a sent size is that
  // of the ciphered packet, a received one that of the body alone.
  engine::Log::Info(std::string(isRecv ? "net recv [  main:  " : "net send [  main:  ") +
                    std::to_string(main) + " #sub:  " + std::to_string(sub) + "  ]  " +
                    (name == names.end() ? "unkown" : name->second) +
                    " len:  " + std::to_string(size));
}

}  // namespace net

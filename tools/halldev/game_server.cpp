/*
 * Serves the hall's protocol to several clients, with one worker thread running the network
 * handlers. Accept makes a Session per connection; the session reads bytes, gets packets from its
 * receiver, records an event for each and looks up the reply steps. Steps and heartbeats share one
 * queue that Pump runs one at a time. Recording an event stores it under the mutex, wakes WaitFor
 * and calls the event callback. Session state needs no lock because it is touched on the worker
 * alone.
 */
#include "tools/halldev/game_server.h"

#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <asio.hpp>

#include "engine/log.h"
#include "net/byte_util.h"
#include "net/global_def.h"
#include "net/net_config.h"
#include "net/net_error.h"
#include "net/packet_receiver.h"
#include "net/packet_util.h"

namespace halldev {
namespace {

using asio::ip::tcp;
using net::GlobalDef;

constexpr int kHeadSize = sizeof(net::CMD_Head);
// The server does not time its clients out mid-packet; a dev server waits as long as it takes.
constexpr std::chrono::hours kNoStallLimit{24};

std::string KindName(ServerEvent::Kind kind) {
  switch (kind) {
    case ServerEvent::Kind::kAccepted:
      return "connected";
    case ServerEvent::Kind::kCommand:
      return "command";
    case ServerEvent::Kind::kHeartbeat:
      return "heartbeat";
    case ServerEvent::Kind::kHeartbeatEcho:
      return "heartbeat answer";
    case ServerEvent::Kind::kClientClosed:
      return "closed by the client";
    case ServerEvent::Kind::kFailure:
      return "failure";
    case ServerEvent::Kind::kClosedByScript:
      return "closed by the script";
  }
  return "?";
}

}  // namespace

// A command (1, 100) without a body from the second client gives "client 2: command (1, 100) 0
// bytes"; a body is appended after that, and a text after a colon.
std::string Describe(const ServerEvent& event) {
  std::string text = "client " + std::to_string(event.client) + ": " + KindName(event.kind);
  if (event.kind == ServerEvent::Kind::kCommand)
    text += " (" + std::to_string(event.mainCmd) + ", " + std::to_string(event.subCmd) + ") " +
            std::to_string(event.body.size()) + " bytes";
  if (!event.body.empty()) text += " " + net::ByteUtil::bytesToString(event.body, 0);
  if (!event.text.empty()) text += ": " + event.text;
  return text;
}

namespace {

// What the sessions share with the server.
struct ServerCore {
  ServerCore(ReplyScript replies, GameServer::Options settings)
      : script(std::move(replies)), options(std::move(settings)) {
    // Settled once here, so the sessions can dereference the profile without a null check.
    if (!options.profile) options.profile = net::ProtocolProfile::Active();
  }

  void Record(ServerEvent event) {
    {
      std::lock_guard lock(mutex);
      events.push_back(event);
    }
    changed.notify_all();
    // Called after the mutex is released, so the callback may itself use Events() without
    // deadlocking.
    if (options.onEvent) options.onEvent(event);
  }

  ReplyScript script;
  GameServer::Options options;
  asio::io_context io;  // first, so that it outlives what uses it
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<ServerEvent> events;
};

// One client connection: the receive path, the cipher streams and the queue of steps to run.
// Steps run one at a time, so packets are ciphered in the order they go on the wire.
class Session : public std::enable_shared_from_this<Session> {
 public:
  // netConfig_ is declared before receiver_ because the receiver's construction takes it. The same
  // object also ciphers the outgoing packets in Pieces.
  Session(ServerCore& server, tcp::socket socket, int client)
      : server_(server),
        socket_(std::move(socket)),
        client_(client),
        receiver_(*server.options.profile, netConfig_, net::PacketReceiver::Peer::kClient,
                  kNoStallLimit),
        stepTimer_(server.io),
        heartbeatTimer_(server.io) {
    netConfig_.Establish(server.options.profile->initialKey);
    // A server never sends a starting key: its stream counts as begun.
    netConfig_._sendPacketCount = 1;
  }

  // Not part of the constructor: Read needs shared_from_this, which works only once a shared_ptr
  // owns the session.
  void Start() {
    asio::error_code error;
    socket_.set_option(tcp::no_delay(true), error);  // split pieces leave one by one
    const auto peer = socket_.remote_endpoint(error);
    Record(ServerEvent::Kind::kAccepted, {}, error ? "" : peer.address().to_string());
    Enqueue(server_.script.onAccept);
    Read();
  }

 private:
  void Record(ServerEvent::Kind kind, net::ReceivedPacket packet = {}, std::string text = {}) {
    server_.Record(
        {kind, client_, packet.mainCmd, packet.subCmd, std::move(packet.body), std::move(text)});
  }

  // One read is outstanding at a time, so readBuffer_ is not overwritten while OnRead works
  // through it. The handler's shared pointer keeps the session alive; nothing else in the server
  // holds one.
  void Read() {
    socket_.async_read_some(
        asio::buffer(readBuffer_),
        [self = shared_from_this()](const asio::error_code& error, std::size_t count) {
          self->OnRead(error, count);
        });
  }

  void OnRead(const asio::error_code& error, std::size_t count) {
    // After a "close" step the cancelled read still calls back; returning here keeps it from being
    // recorded as closed by the client.
    if (closed_) return;
    if (error) {
      Record(ServerEvent::Kind::kClientClosed, {},
             error == asio::error::eof ? "" : error.message());
      Close();
      return;
    }
    net::SpanSource source({readBuffer_.data(), count});
    try {
      // One read may bring several packets or just part of one, so packets are taken until none is
      // complete, and then more bytes are read.
      while (true) {
        auto result = receiver_.Poll(source, net::PacketFramer::Clock::now());
        if (result.status != net::PacketFramer::Status::kComplete) break;
        Handle(std::move(result.packet));
      }
    } catch (const std::exception& failure) {
      Record(ServerEvent::Kind::kFailure, {}, failure.what());
      Close();
      return;
    }
    Read();
  }

  void Handle(net::ReceivedPacket packet) {
    // Our heartbeats start once the client's key is known: the client deciphers a packet sent
    // before its first one with the initial key, and one sent after with its own.
    if (!heard_) {
      heard_ = true;
      ScheduleHeartbeat();
    }
    if (packet.mainCmd == GlobalDef::MDM_KN_COMMAND &&
        packet.subCmd == GlobalDef::SUB_KN_DETECT_SOCKET) {
      // The client's own heartbeat is empty; its answer to ours carries our 4 bytes back. Only
      // the first is answered, so the two ends never ping-pong.
      const bool answer = !packet.body.empty();
      Record(answer ? ServerEvent::Kind::kHeartbeatEcho : ServerEvent::Kind::kHeartbeat,
             std::move(packet));
      if (!answer) EnqueueHeartbeat();
      return;
    }
    // The pointer leads into the server's script, which does not change while the server runs. A
    // command without a rule is recorded but gets no reply.
    const auto* steps = server_.script.Find(packet.mainCmd, packet.subCmd);
    Record(ServerEvent::Kind::kCommand, std::move(packet));
    if (steps) Enqueue(*steps);
  }

  // Steps are copied behind those already waiting, so the replies to two quick commands go out in
  // the order the commands came.
  void Enqueue(const std::vector<Step>& steps) {
    pending_.insert(pending_.end(), steps.begin(), steps.end());
    Pump();
  }

  void EnqueueHeartbeat() {
    Step beat;
    beat.mainCmd = GlobalDef::MDM_KN_COMMAND;
    beat.subCmd = GlobalDef::SUB_KN_DETECT_SOCKET;
    // The counter makes the body four bytes long, 1 for the first beat. Being non-empty is what
    // lets Handle tell the client's echo from its own heartbeat.
    beat.body = net::ByteUtil::uintToBytes(++heartbeats_);
    Enqueue({beat});
  }

  // Arms the timer for one beat and again after each; 0 turns the server's own beats off. Beats
  // wait behind a running step: with heartbeatMs 1000 and a delay of 5000, about five pile up and
  // leave together afterwards.
  void ScheduleHeartbeat() {
    if (server_.script.heartbeatMs <= 0) return;
    heartbeatTimer_.expires_after(std::chrono::milliseconds(server_.script.heartbeatMs));
    heartbeatTimer_.async_wait([self = shared_from_this()](const asio::error_code& error) {
      if (error || self->closed_) return;
      self->EnqueueHeartbeat();
      self->ScheduleHeartbeat();
    });
  }

  void Pump() {
    // busy_ stays set from the start of a step until StepDone, so calls from Enqueue in between
    // merely leave their steps in the queue.
    if (busy_ || closed_) return;
    // After a cut packet nothing more is written to this client: any later bytes (a heartbeat
    // answer, say) would complete the packet the script meant to leave unfinished.
    while (cut_ && !pending_.empty() && Writes(pending_.front())) pending_.pop_front();
    if (pending_.empty()) return;
    busy_ = true;
    Step step = std::move(pending_.front());
    pending_.pop_front();
    switch (step.kind) {
      case Step::Kind::kSend:
        Write(Pieces(step));
        break;
      case Step::Kind::kGarbage:
        // Garbage goes out as written in the script, unciphered, and does not advance the cipher
        // stream.
        Write({std::move(step.body)});
        break;
      case Step::Kind::kDelay:
        After(std::chrono::milliseconds(step.delayMs), [this] { StepDone(); });
        break;
      case Step::Kind::kClose:
        Record(ServerEvent::Kind::kClosedByScript);
        Close();
        break;
    }
  }

  static bool Writes(const Step& step) {
    return step.kind == Step::Kind::kSend || step.kind == Step::Kind::kGarbage;
  }

  void StepDone() {
    busy_ = false;
    Pump();
  }

  template <class Then>
  void After(std::chrono::milliseconds delay, Then then) {
    stepTimer_.expires_after(delay);
    stepTimer_.async_wait([self = shared_from_this(), then](const asio::error_code& error) {
      if (!error && !self->closed_) then();
    });
  }

  // Ciphers the packet now, in stream order, then applies its faults.
  std::vector<std::vector<std::uint8_t>> Pieces(const Step& step) {
    // EncryptBuffer works in this buffer and returns the size to send, so it starts at full size
    // and is trimmed afterwards. Head and body must fit; ReadStep limits a script's body to
    // SOCKET_PACKET bytes.
    std::vector<std::uint8_t> packet(GlobalDef::SOCKET_BUFFER);
    auto head = net::PacketUtil::Create<net::CMD_Head>();
    head.CommandInfo = {step.mainCmd, step.subCmd};
    std::memcpy(packet.data(), &head, kHeadSize);
    if (!step.body.empty())
      std::memcpy(packet.data() + kHeadSize, step.body.data(), step.body.size());
    const auto size = net::PacketUtil::EncryptBuffer(
        packet, static_cast<std::uint16_t>(kHeadSize + step.body.size()), netConfig_,
        *server_.options.profile);
    packet.resize(size);
    const PacketFaults& faults = step.faults;
    // Faults go onto the ciphered bytes, so the cipher stream advances as it would for an intact
    // packet. Adding 1 changes the byte whatever its value: 255 wraps to 0.
    if (faults.badCheckCode) packet[1] = static_cast<std::uint8_t>(packet[1] + 1);
    if (faults.packetSize) {
      // Low byte first: a size of 300 (0x012C) is written as 2C 01.
      packet[2] = static_cast<std::uint8_t>(*faults.packetSize & 0xFF);
      packet[3] = static_cast<std::uint8_t>(*faults.packetSize >> 8);
    }
    // A cut at or past the end changes nothing: a 40-byte packet with cutAt 40 goes out whole and
    // leaves cut_ unset. With cutAt 0 no byte is sent, yet later writes are still dropped.
    if (faults.cutAt && *faults.cutAt < static_cast<int>(packet.size())) {
      packet.resize(*faults.cutAt);
      cut_ = true;
    }

    std::vector<std::vector<std::uint8_t>> pieces;
    std::size_t from = 0;
    // Needs ascending offsets, which ReadStep sorts. For 20 bytes, splitAt 4, 4, 10, 30 gives
    // pieces of 4, 6 and 10 bytes: the repeated 4 and the 30 beyond the end are skipped.
    for (int cut : faults.splitAt) {
      if (cut <= static_cast<int>(from) || cut >= static_cast<int>(packet.size())) continue;
      pieces.emplace_back(packet.begin() + from, packet.begin() + cut);
      from = cut;
    }
    pieces.emplace_back(packet.begin() + from, packet.end());
    return pieces;
  }

  // The pieces move into a shared queue because async_write needs its bytes to stay in place until
  // the handler runs. There must be at least one piece, which both callers provide.
  void Write(std::vector<std::vector<std::uint8_t>> pieces) {
    auto queue = std::make_shared<std::deque<std::vector<std::uint8_t>>>(
        std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
    WriteNext(std::move(queue));
  }

  void WriteNext(std::shared_ptr<std::deque<std::vector<std::uint8_t>>> queue) {
    asio::async_write(
        socket_, asio::buffer(queue->front()),
        [self = shared_from_this(), queue](const asio::error_code& error, std::size_t) {
          if (error || self->closed_) return;  // the read side reports the closed connection
          queue->pop_front();
          if (queue->empty()) {
            self->StepDone();
          } else {
            // Pauses between pieces but not after the last: three pieces have two pauses.
            self->After(std::chrono::milliseconds(self->server_.script.splitDelayMs),
                        [self, queue] { self->WriteNext(queue); });
          }
        });
  }

  // May be called again without effect. Setting closed_ first makes handlers that are still to run
  // return early; socket errors are ignored because the client may already be gone.
  void Close() {
    if (closed_) return;
    closed_ = true;
    pending_.clear();
    asio::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    stepTimer_.cancel();
    heartbeatTimer_.cancel();
  }

  ServerCore& server_;
  tcp::socket socket_;
  int client_;
  net::NetConfig netConfig_;
  net::PacketReceiver receiver_;
  std::array<std::uint8_t, GlobalDef::SOCKET_BUFFER> readBuffer_{};
  std::deque<Step> pending_;
  // A step is being carried out.
  bool busy_ = false;
  bool closed_ = false;
  // The client's first packet has arrived.
  bool heard_ = false;
  bool cut_ = false;  // a packet went out cut short
  asio::steady_timer stepTimer_;
  asio::steady_timer heartbeatTimer_;
  std::uint32_t heartbeats_ = 0;
};

}  // namespace

// port is written before the worker starts and not changed later, so Port() reads it without a
// lock; clients is touched in the accept handler alone.
struct GameServer::Impl : ServerCore {
  using ServerCore::ServerCore;
  void Accept();

  tcp::acceptor acceptor{io};
  std::thread worker;
  std::uint16_t port = 0;
  int clients = 0;
};

void GameServer::Impl::Accept() {
  acceptor.async_accept([this](const asio::error_code& error, tcp::socket socket) {
    if (error) {
      // An aborted accept ends the loop; after another error it is logged and accepting goes on.
      if (error == asio::error::operation_aborted) return;
      engine::Log::Warning("halldev game server: accepting failed: " + error.message());
    } else {
      std::make_shared<Session>(*this, std::move(socket), ++clients)->Start();
    }
    Accept();
  });
}

GameServer::GameServer(ReplyScript script, Options options)
    : impl_(std::make_shared<Impl>(std::move(script), std::move(options))) {
  Impl& impl = *impl_;
  asio::error_code error;
  tcp::resolver resolver(impl.io);
  const auto answers = resolver.resolve(impl.options.host, std::to_string(impl.options.port),
                                        tcp::resolver::numeric_service, error);
  if (error || answers.empty())
    throw std::runtime_error("cannot resolve the address " + impl.options.host + ": " +
                             error.message());
  // Only the first address is used, so a name that resolves to both IPv4 and IPv6 is served on one
  // of them.
  const tcp::endpoint endpoint = *answers.begin();
  impl.acceptor.open(endpoint.protocol(), error);
  // Must precede bind; it lets a restarted server take the same port while old connections linger.
  if (!error) impl.acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) impl.acceptor.bind(endpoint, error);
  if (!error) impl.acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error)
    throw std::runtime_error("cannot listen on " + impl.options.host + " port " +
                             std::to_string(impl.options.port) + ": " + error.message());
  // Asked of the socket because a requested port 0 is replaced by the one the system picked.
  impl.port = impl.acceptor.local_endpoint().port();
  // Queued before the thread starts, since io.run() returns at once when it has no work.
  impl.Accept();
  impl.worker = std::thread([&impl] { impl.io.run(); });
}

// The worker uses Impl by reference, so it must have ended before Impl is freed. Must not run on
// the worker itself, for instance from onEvent, as a thread cannot join itself.
GameServer::~GameServer() {
  impl_->io.stop();
  impl_->worker.join();
}

std::uint16_t GameServer::Port() const {
  return impl_->port;
}

std::vector<ServerEvent> GameServer::Events() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->events;
}

// done is checked before waiting, so earlier events count, and a timeout returns its final result.
// It runs with the mutex held and so must not call Events() or WaitFor().
bool GameServer::WaitFor(const std::function<bool(const std::vector<ServerEvent>&)>& done,
                         std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return done(impl_->events); });
}

}  // namespace halldev

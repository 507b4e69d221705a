#include "platform/net/LwsContext.h"

#include <libwebsockets.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <utility>

#include "platform/ProcessorTime.h"
#include "platform/net/EventLoop.h"
#include "platform/net/HeadEnd.h"
#include "platform/net/ListeningSocket.h"
#include "platform/net/TlsHeadHold.h"

namespace {

constexpr std::chrono::milliseconds kWakePeriod{100};
constexpr int kMostAcceptsInOnePass = 32;
// The library answers a TLS client's first flight as it adopts the socket: a key exchange and a signature, some
// tenths of a millisecond, and more than one on P-384, which many clients offer first. A client that closes at once
// and comes again would otherwise be back within the same pass, and keep the loop from relaying for as many
// handshakes as the pass accepts. One a pass takes as many a second as more would, with each frame held up by one.
constexpr int kMostTlsAcceptsInOnePass = 1;
constexpr unsigned kClientDescriptors = 8;
constexpr rlim_t kHighestDescriptor = 70'000;  // Room for the 65535 connections that a hub can be set to.
constexpr size_t kMostHeldConnections = 4096;  // Any more go to the library as they come.
// How long a new connection has for its handshake and head. The library would close every connection due in one pass,
// and thousands would stall the relay: a listener with a screen closes them itself, a few each pass, and gives the
// library's own limit two seconds more.
constexpr std::chrono::seconds kHoldLimit{10};
constexpr unsigned kLibraryHoldSeconds = 12;
// RFC 9112, 9.6: after its answer to a refused head the hub reads for this long before it closes, so that a client
// that sends its whole request before it reads does not see its send fail and never read the answer.
constexpr std::chrono::seconds kAnswerLinger{2};
// An answered peer that still sends is read at most this much in each wake period: one that sends without end must
// neither keep the loop reading nor, with a socket that stays readable, keep it from sleeping.
constexpr size_t kMostDroppedInOnePeriod = 256 << 10;
// Each close costs the relay some microseconds: thousands of heads that time out together must not stall it.
constexpr int kMostClosesInOnePass = 32;
// Handing a connection to the library, which reads its head at once, costs some hundred microseconds.
constexpr int kMostReleasesInOnePass = 32;
// Looking at what a held head has had since costs a few microseconds; thousands of heads that grow an octet at a time
// would otherwise fill every pass. Those that have to wait for a later pass wait their turn, unwatched.
constexpr int kMostHeadLooksInOnePass = 64;

bool IsTransient(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// A TLS record (RFC 8446, section 5.1) begins with its type, its version and its 16-bit length; none is longer than
// 2^14 octets and an expansion of 256.
constexpr size_t kRecordHeaderOctets = 5;
constexpr uint8_t kHandshakeRecord = 0x16;
constexpr size_t kLongestRecord = kRecordHeaderOctets + (16U << 10) + 256;

// Whether a client's first record is whole in the socket, so that the library answers it as it takes the socket; also
// true when what is there is no such record, or the peer has ended or reset its side, which the library refuses or
// closes at once (an ended socket reads as readable whatever its low water). Otherwise `needed` says how many octets
// must be waiting.
bool HelloHasCome(int descriptor, size_t& needed) {
  uint8_t header[kRecordHeaderOctets];
  const ssize_t size = recv(descriptor, header, sizeof header, MSG_PEEK | MSG_DONTWAIT);
  if (size <= 0) return size == 0 || !IsTransient(errno);
  if (header[0] != kHandshakeRecord) return true;
  needed = static_cast<size_t>(size) < sizeof header ? sizeof header
                                                     : sizeof header + (size_t{header[3]} << 8 | size_t{header[4]});
  int waiting = 0;
  if (needed > kLongestRecord || ioctl(descriptor, FIONREAD, &waiting) != 0) return true;
  if (static_cast<size_t>(waiting) >= needed) return true;
  pollfd ended{descriptor, POLLRDHUP, 0};
  return poll(&ended, 1, 0) != 0;
}

bool SetReceiveLowWater(int descriptor, size_t octets) {
  const int value = static_cast<int>(octets);
  return setsockopt(descriptor, SOL_SOCKET, SO_RCVLOWAT, &value, sizeof value) == 0;
}

// The listeners together spend at most half of the loop's time on TLS handshakes, however many sources they come
// from: after one that took some processor time, the next waits as long. One on P-384 takes some milliseconds. A
// larger share would hold other devices' frames up; a smaller one would keep devices that rejoin after an outage
// waiting (some 60 joins a second with a quarter). Only the main thread services contexts.
constexpr int kRestPerHandshake = 1;
std::chrono::steady_clock::time_point nextHandshake;

bool MayHandshake(std::chrono::steady_clock::time_point now) { return now >= nextHandshake; }

void Handshook(std::chrono::microseconds cost) {
  nextHandshake = std::chrono::steady_clock::now() + kRestPerHandshake * cost;
}

// The library allocates and clears tables for as many descriptors as the process may open, which can be a billion.
lws_context* CreateWithModestTables(const lws_context_creation_info& info) {
  rlimit actual{};
  if (getrlimit(RLIMIT_NOFILE, &actual) != 0) return nullptr;
  const rlimit modest{std::min(actual.rlim_cur, kHighestDescriptor), actual.rlim_max};
  setrlimit(RLIMIT_NOFILE, &modest);
  lws_context* context = lws_create_context(&info);
  setrlimit(RLIMIT_NOFILE, &actual);
  return context;
}

}  // namespace

std::unique_ptr<LwsContext> LwsContext::CreateServer(PollList& pollList, const lws_context_creation_info& info,
                                                     const std::string& host, uint16_t port, Admission admit,
                                                     int* socketError, HeadScreen screen) {
  std::unique_ptr<LwsContext> server(new LwsContext);
  server->admit_ = std::move(admit);
  server->screen_ = std::move(screen);
  if (info.ssl_cert_filepath) server->tlsHeads_ = std::make_unique<TlsHeadsWaiting>();
  server->socket_ = ListeningSocket::Open(host, port, socketError);

  lws_context_creation_info serverInfo = info;
  serverInfo.port = CONTEXT_PORT_NO_LISTEN_SERVER;
  if (!server->socket_ || !server->Start(pollList, serverInfo)) return nullptr;

  server->acceptWatch_ = std::make_unique<ReadWatch>(*server->loop_, server->socket_->Handle(),
                                                     [self = server.get()] { self->AcceptConnections(); });
  // Made with the listener, so that a rest from handshakes later costs the hub no new descriptor.
  server->restTimer_ = std::make_unique<Descriptor>(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
  server->restWatch_ = std::make_unique<ReadWatch>(*server->loop_, server->restTimer_->Get(),
                                                   [self = server.get()] { self->EndRest(); });
  return server->acceptWatch_->IsActive() ? std::move(server) : nullptr;
}

std::unique_ptr<LwsContext> LwsContext::CreateClient(PollList& pollList, const lws_context_creation_info& info) {
  std::unique_ptr<LwsContext> client(new LwsContext);
  lws_context_creation_info clientInfo = info;
  clientInfo.port = CONTEXT_PORT_NO_LISTEN;
  clientInfo.fd_limit_per_thread = kClientDescriptors;
  return client->Start(pollList, clientInfo) ? std::move(client) : nullptr;
}

LwsContext::LwsContext() = default;

LwsContext::~LwsContext() {
  restWatch_.reset();
  turns_.clear();
  laterTurns_.clear();
  headTurns_.clear();
  hellosComing_.clear();
  hellosCome_.clear();
  held_.clear();
  settled_.clear();
  answered_.clear();
  acceptWatch_.reset();
  socket_.reset();
  if (!context_) return;

  // On a loop that is not the library's own, the first call only starts closing the handles; the second frees.
  lws_context_destroy(context_);
  loop_->FinishClosing();
  if (context_) lws_context_destroy(context_);
}

bool LwsContext::Start(PollList& pollList, lws_context_creation_info info) {
  headLooksLeft_ = kMostHeadLooksInOnePass;
  handshakesLeft_ = kMostTlsAcceptsInOnePass;
  loop_ = EventLoop::Create(pollList);
  if (!loop_) return false;
  loop_->PaceCloses();

  void* loops[] = {loop_->Handle()};
  info.foreign_loops = loops;
  info.pcontext = &context_;
  info.uid = -1;
  info.gid = -1;
  info.http_proxy_address = ":0";  // Port 0 is no proxy; without an address the library obeys $http_proxy.
  info.options |= LWS_SERVER_OPTION_LIBUV | LWS_SERVER_OPTION_EXPLICIT_VHOSTS | LWS_SERVER_OPTION_DISABLE_OS_CA_CERTS;
  if (screen_) info.timeout_secs_ah_idle = kLibraryHoldSeconds;

  // Each global TLS initialisation moves the slot in which every TLS session keeps its connection, which would crash
  // the handshakes that other contexts have under way. So only the first context gets the option; every vhost does.
  static bool tlsInitialised = false;
  lws_context_creation_info contextInfo = info;
  contextInfo.options &= ~static_cast<uint64_t>(LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT);
  if (!tlsInitialised) contextInfo.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
  context_ = CreateWithModestTables(contextInfo);
  if (!context_) return false;
  tlsInitialised = true;

  vhost_ = lws_create_vhost(context_, &info);
  return vhost_ != nullptr;
}

void LwsContext::AcceptConnections() {
  for (int count = 0; count < kMostAcceptsInOnePass; ++count) {
    // Connections wait in the backlog, at no cost to the hub, until handshakes may take more of the loop's time.
    if (tlsHeads_ && handshakesLeft_ == 0) return;
    if (tlsHeads_ && !MayHandshake(std::chrono::steady_clock::now())) return RestFromHandshakes();
    auto arrival = socket_->Accept();
    if (!arrival) return;
    if (admit_ && !admit_(arrival->peer.host)) continue;
    if (size_t needed = 1; tlsHeads_ && !HelloHasCome(arrival->socket.Get(), needed) &&
                           hellosComing_.size() + hellosCome_.size() < kMostHeldConnections) {
      WaitForHello(std::move(arrival->socket), std::move(arrival->peer.host), needed);
    } else if (tlsHeads_) {
      Handshake(std::move(arrival->socket), std::move(arrival->peer.host), clock_() + kHoldLimit);
    } else if (screen_ && held_.size() < kMostHeldConnections) {
      Hold(std::move(arrival->socket), std::move(arrival->peer.host));
    } else {
      lws_adopt_socket_vhost(vhost_, arrival->socket.Release());  // Closes the socket when it fails.
    }
  }
}

// The listening socket is not watched until the rest is over; a timer wakes the loop then, as the socket would.
void LwsContext::RestFromHandshakes() {
  if (!restWatch_) return;
  const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::max(nextHandshake - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration(1)));
  const itimerspec wake{
      {}, {static_cast<time_t>(rest.count() / 1'000'000'000), static_cast<long>(rest.count() % 1'000'000'000)}};
  if (!restWatch_->IsActive() || timerfd_settime(restTimer_->Get(), 0, &wake, nullptr) != 0) return;
  acceptWatch_->Pause();
}

void LwsContext::EndRest() {
  uint64_t expirations = 0;
  if (read(restTimer_->Get(), &expirations, sizeof expirations) < 0 && errno != EAGAIN) return;
  acceptWatch_->Resume();
}

// The library answers the client's first record as it takes the socket: the handshake's share is charged with that.
void LwsContext::Handshake(Descriptor socket, std::string peer, std::chrono::steady_clock::time_point deadline) {
  --handshakesLeft_;
  const std::chrono::microseconds used = ThreadProcessorTime();
  if (screen_) {
    HoldTls(std::move(socket), std::move(peer), deadline);
  } else {
    lws_adopt_socket_vhost(vhost_, socket.Release());  // Closes the socket when it fails.
  }
  Handshook(ThreadProcessorTime() - used);
}

// Clients whose first records come together are answered in turn, within the share, as those that came with their
// connections are; one whose record does not come within the time for a handshake is closed.
void LwsContext::WaitForHello(Descriptor socket, std::string peer, size_t needed) {
  ComingHello& coming = hellosComing_.emplace_back();
  const auto place = std::prev(hellosComing_.end());
  coming.socket = std::move(socket);
  coming.peer = std::move(peer);
  coming.deadline = clock_() + kHoldLimit;
  coming.lowWater = SetReceiveLowWater(coming.socket.Get(), needed) ? needed : 1;
  coming.watch = std::make_unique<ReadWatch>(*loop_, coming.socket.Get(), [this, place] {
    size_t octets = 1;
    if (!HelloHasCome(place->socket.Get(), octets)) {
      if (octets != place->lowWater && SetReceiveLowWater(place->socket.Get(), octets)) place->lowWater = octets;
      return;
    }
    place->watch->Pause();
    hellosCome_.splice(hellosCome_.end(), hellosComing_, place);
  });
  if (!coming.watch->IsActive()) hellosCome_.splice(hellosCome_.end(), hellosComing_, place);
}

void LwsContext::HandOnHellos() {
  const auto now = clock_();
  for (int closes = 0; closes < kMostClosesInOnePass && !hellosComing_.empty() && now >= hellosComing_.front().deadline;
       ++closes) {
    hellosComing_.pop_front();
  }
  if (hellosCome_.empty()) return;
  // The rest's timer wakes the loop for those that wait, whichever took the pass's handshake.
  if (!MayHandshake(std::chrono::steady_clock::now())) return RestFromHandshakes();
  if (handshakesLeft_ == 0) return;
  ComingHello& come = hellosCome_.front();
  come.watch.reset();  // The library watches the descriptor once this watch has let go of it.
  if (come.lowWater != 1) SetReceiveLowWater(come.socket.Get(), 1);
  Handshake(std::move(come.socket), std::move(come.peer), come.deadline);
  hellosCome_.pop_front();
}

// The head comes ciphered: the session holds it once TLS is up, under the same deadline.
void LwsContext::HoldTls(Descriptor socket, std::string peer, std::chrono::steady_clock::time_point deadline) {
  if (lws* connection = lws_adopt_socket_vhost(vhost_, socket.Release())) {
    TlsHeadHold::Attach(lws_get_ssl(connection), screen_, std::move(peer), deadline, *tlsHeads_);
  }
}

void LwsContext::Hold(Descriptor socket, std::string peer) {
  HeldConnection& held = held_.emplace_back();
  held.place = std::prev(held_.end());
  held.socket = std::move(socket);
  held.peer = std::move(peer);
  held.deadline = clock_() + kHoldLimit;
  held.watch = Watch(held);
  if (!held.watch->IsActive()) Settle(held);
}

std::unique_ptr<ReadWatch> LwsContext::Watch(HeldConnection& held) {
  return std::make_unique<ReadWatch>(*loop_, held.socket.Get(), [this, &held] {
    if (held.isAnswered) return TakeTurn(held);
    if (headLooksLeft_ == 0) return WaitForTurn(held, headTurns_);
    --headLooksLeft_;
    LookAtHead(held);
  });
}

void LwsContext::LookAtHead(HeldConnection& held) {
  ReadHead(held);
  if (held.isComplete || held.failed) Settle(held);
}

// Its socket is not watched again until the connection is handed on or answered: octets that follow the head would
// keep it readable.
void LwsContext::Settle(HeldConnection& held) {
  held.isComplete = true;
  if (held.watch) held.watch->Pause();
  settled_.splice(settled_.end(), held_, held.place);
}

// Those that waited longest first, each once; each is watched again once it has been looked at.
void LwsContext::TakeWaitingHeadTurns() {
  while (headLooksLeft_ > 0 && !headTurns_.empty()) {
    HeldConnection& held = *headTurns_.front();
    LeaveTurns(held);
    held.watch->Resume();
    --headLooksLeft_;
    LookAtHead(held);
  }
}

// Takes what has come of the head, but for the line breaks at its end (see `HeldHead`), and never the last octet in
// the socket: a read that empties a socket whose last segment was small has the kernel acknowledge at once, which
// costs many times the read, and a head that comes an octet at a time would pay it for each octet.
void LwsContext::ReadHead(HeldConnection& held) {
  if (held.isComplete || held.failed) return;
  char buffer[kMostHeadOctets + 1];
  const size_t kept = held.keptInSocket;
  const ssize_t size = recv(held.socket.Get(), buffer, kept + held.head.Room(), MSG_PEEK);
  if (size < 0 || static_cast<size_t>(size) < kept) {
    held.failed = size >= 0 || !IsTransient(errno);
    return;
  }
  const size_t inSocket = kept + held.head.Take({buffer + kept, static_cast<size_t>(size) - kept});
  held.keptInSocket = held.head.Untaken() == 0 && inSocket > 0 ? 1 : 0;
  const size_t taken = inSocket - held.keptInSocket;
  if (taken > 0 && recv(held.socket.Get(), buffer, taken, 0) != static_cast<ssize_t>(taken)) {
    held.failed = true;
    return;
  }
  // A peer that stops sending before its head has ended gets no answer from the library either: it is closed.
  held.failed = held.head.GetState() == HeldHead::State::stopped;
  held.isComplete = held.head.GetState() != HeldHead::State::coming;
  // Octets that are left stay readable: the socket is to become readable again only once more have come.
  if (!held.isComplete) held.isComplete = !SetLowWater(held, held.keptInSocket + held.head.Untaken() + 1);
}

void LwsContext::TakeTurn(HeldConnection& held) {
  if (wakeBudget_ == 0) return WaitForTurn(held, turns_);
  DropInput(held);
}

// Those that waited longest first, each once.
void LwsContext::TakeWaitingTurns() {
  while (wakeBudget_ > 0 && !turns_.empty()) {
    HeldConnection& held = *turns_.front();
    LeaveTurns(held);
    DropInput(held);
  }
}

// A socket that waits for its turn is not watched: it stays readable, and would wake the loop.
void LwsContext::WaitForTurn(HeldConnection& held, std::list<HeldConnection*>& turns) {
  if (held.turnList) return;
  if (held.watch) held.watch->Pause();
  held.turn = turns.insert(turns.end(), &held);
  held.turnList = &turns;
}

void LwsContext::LeaveTurns(HeldConnection& held) {
  if (!held.turnList) return;
  held.turnList->erase(held.turn);
  held.turnList = nullptr;
}

void LwsContext::EndWake() {
  for (HeldConnection* held : laterTurns_) held->turnList = &turns_;
  turns_.splice(turns_.end(), laterTurns_);
  wakeBudget_ = kMostDroppedInOneWake;
  headLooksLeft_ = kMostHeadLooksInOnePass;
  handshakesLeft_ = kMostTlsAcceptsInOnePass;
  if (tlsHeads_) tlsHeads_->NewPass();
}

void LwsContext::DropInput(HeldConnection& held) {
  static char buffer[kMostDroppedInOneRead];  // Its content is never read; only the main thread services contexts.
  const size_t most = std::min({sizeof buffer, wakeBudget_, kMostDroppedInOnePeriod - held.droppedInPeriod});
  if (most == 0) return WaitForTurn(held, turns_);
  const ssize_t size = recv(held.socket.Get(), buffer, most, 0);
  if (size <= 0) {
    held.failed = size == 0 || !IsTransient(errno);  // Once the peer has closed, so can the hub.
    if (held.watch) held.watch->Resume();
    return;
  }
  droppedOctets_ += size;
  wakeBudget_ -= size;
  held.droppedInPeriod += size;
  held.isPaused = held.droppedInPeriod >= kMostDroppedInOnePeriod;
  if (held.isPaused) {
    if (held.watch) held.watch->Pause();  // until its next period
  } else if (static_cast<size_t>(size) < most) {
    if (held.watch) held.watch->Resume();  // It has read what was waiting.
  } else {
    WaitForTurn(held, laterTurns_);
  }
}

// A paused connection is not watched until its next period: the socket stays readable, and would wake the loop.
void LwsContext::PaceDropping(HeldConnection& held, std::chrono::steady_clock::time_point now) {
  if (now < held.periodEnd) return;
  held.periodEnd = now + kWakePeriod;
  held.droppedInPeriod = 0;
  if (!held.isPaused) return;
  held.isPaused = false;
  if (held.watch) held.watch->Resume();
}

bool LwsContext::SetLowWater(HeldConnection& held, size_t octets) {
  if (octets == held.lowWater) return true;
  const int value = static_cast<int>(octets);
  held.lowWater = octets;
  return setsockopt(held.socket.Get(), SOL_SOCKET, SO_RCVLOWAT, &value, sizeof value) == 0;
}

// A few in each pass, in the order in which they settled or their time ran out: thousands can end together.
void LwsContext::ReleaseHeld() {
  int closes = 0;
  for (int releases = 0; !settled_.empty() && releases < kMostReleasesInOnePass;) {
    const auto held = settled_.begin();
    if (held->failed) {
      if (closes == kMostClosesInOnePass) break;
      ++closes;
    } else if (++releases; SetLowWater(*held, 1) && !Release(*held)) {
      answered_.splice(answered_.end(), settled_, held);
      continue;
    }
    settled_.erase(held);
  }
  // A head that has not come in time is closed, as the library would close it. The first held has the first deadline.
  for (const auto now = clock_(); closes < kMostClosesInOnePass && HasExpiredHead(now); ++closes) {
    LeaveTurns(held_.front());
    held_.pop_front();
  }
}

bool LwsContext::HasExpiredHead(std::chrono::steady_clock::time_point now) const {
  return !held_.empty() && now >= held_.front().deadline;
}

bool LwsContext::Release(HeldConnection& held) {
  // The head with the line breaks that end it, which are still in the socket, after the last octet taken.
  const std::string& taken = held.head.Taken();
  const size_t untaken = held.head.Untaken();
  std::string head = taken;
  head.resize(head.size() + untaken);
  if (char last; held.keptInSocket > 0 && recv(held.socket.Get(), &last, 1, 0) != 1) return true;  // closed
  if (untaken > 0 &&
      recv(held.socket.Get(), head.data() + taken.size(), untaken, MSG_PEEK) != static_cast<ssize_t>(untaken)) {
    return true;  // closed
  }
  const size_t headLength = HeadEnd::Find(head);
  // What cannot begin a request the library refuses as it always has.
  if (headLength == std::string::npos && head.size() < kMostHeadOctets) {
    // A TLS record of the handshake type (RFC 8446 section 5.1): a client that dialled this port for another one.
    char first[2];
    if (tlsOnPlainPort_ && !tlsHeads_ && taken.empty() &&
        recv(held.socket.Get(), first, sizeof first, MSG_PEEK) == sizeof first &&
        std::string_view(first, sizeof first) == "\x16\x03") {
      tlsOnPlainPort_(held.peer);
    }
    Adopt(held, taken);
    return true;
  }

  const HeadVerdict verdict = screen_(std::string_view(head).substr(0, headLength), held.peer);
  if (!verdict.answer.empty()) {
    Answer(held, verdict.answer);
    return false;
  }
  // The library reads what the screen put in place of the octets that it replaced, then the rest that was taken,
  // and then the socket.
  size_t inSocket = 0;
  const std::string readFirst = held.head.ReadFirst(verdict.replaced, verdict.replacement, inSocket);
  if (inSocket > 0 && recv(held.socket.Get(), head.data(), inSocket, 0) != static_cast<ssize_t>(inSocket)) return true;
  Adopt(held, readFirst);
  return true;
}

void LwsContext::Adopt(HeldConnection& held, const std::string& readFirst) {
  held.watch.reset();  // The library watches the descriptor once this watch has let go of it.
  if (readFirst.empty()) {
    lws_adopt_socket_vhost(vhost_, held.socket.Release());  // Closes the socket when it fails.
  } else {
    lws_adopt_socket_vhost_readbuf(vhost_, held.socket.Release(), readFirst.data(), readFirst.size());
  }
}

// Closing a socket with unread octets would reset the connection, and the peer might lose the answer: what it has
// sent, and still sends for a while, is read and dropped.
void LwsContext::Answer(HeldConnection& held, const std::string& answer) {
  MakeRoomToAnswer();
  held.isAnswered = true;
  held.deadline = clock_() + kAnswerLinger;
  TakeTurn(held);
  // A new connection has all of its send buffer free, and an answer of the screen is small.
  send(held.socket.Get(), answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  shutdown(held.socket.Get(), SHUT_WR);
  SetLowWater(held, 1);
}

// The one answered first has had the longest to read its answer.
void LwsContext::MakeRoomToAnswer() {
  while (answered_.size() >= kMostAnswered) CloseAnswered(answered_.begin());
}

std::list<LwsContext::HeldConnection>::iterator LwsContext::CloseAnswered(std::list<HeldConnection>::iterator held) {
  LeaveTurns(*held);
  return answered_.erase(held);
}

void LwsContext::CloseAnswered() {
  const auto now = clock_();
  int closes = 0;
  for (auto held = answered_.begin(); held != answered_.end();) {
    if ((held->failed || now >= held->deadline) && closes < kMostClosesInOnePass) {
      held = CloseAnswered(held);
      ++closes;
    } else {
      PaceDropping(*held, now);
      ++held;
    }
  }
}

void LwsContext::Service() {
  // The library looks at its buffered input and its time-outs only after some descriptor was ready: give it one.
  const auto now = std::chrono::steady_clock::now();
  if (now >= nextWake_ || HasBufferedInput()) {
    nextWake_ = now + kWakePeriod;
    lws_cancel_service(context_);
  }
  TakeWaitingTurns();
  TakeWaitingHeadTurns();
  if (!hellosComing_.empty() || !hellosCome_.empty()) HandOnHellos();
  loop_->RunOnce();
  if (!hellosCome_.empty()) HandOnHellos();  // those whose records came in this run, if the first left the share
  if (!settled_.empty() || !held_.empty()) ReleaseHeld();
  if (!answered_.empty()) CloseAnswered();
  if (tlsHeads_ && (!tlsHeads_->handshaking.empty() || !tlsHeads_->sessions.empty())) CloseLateTlsHeads();
  if (tlsHeads_ && !tlsHeads_->answered.empty()) LingerAfterTlsAnswers();
  EndWake();
}

// The answer and the end of the session have gone: what the peer still sends is ciphered, and dropped unread.
void LwsContext::LingerAfterTlsAnswers() {
  for (Descriptor& socket : tlsHeads_->answered) {
    MakeRoomToAnswer();
    HeldConnection& held = answered_.emplace_back();
    held.socket = std::move(socket);
    held.isAnswered = true;
    held.deadline = clock_() + kAnswerLinger;
    shutdown(held.socket.Get(), SHUT_WR);
    held.watch = Watch(held);
  }
  tlsHeads_->answered.clear();
}

// A few each pass, those due first: sessions that the library has not read from since their handshakes, then heads
// that have not come. A session whose handshake has not finished can always go; the others only when the library is
// seen to read through the hold, lest a library that reads past it lose every connection.
void LwsContext::CloseLateTlsHeads() {
  const auto now = clock_();
  int closes = 0;
  for (std::list<TlsHeadHold*>& handshaking = tlsHeads_->handshaking;
       !handshaking.empty() && now >= handshaking.front()->Deadline() && closes < kMostClosesInOnePass; ++closes) {
    if (TlsHeadHold& hold = *handshaking.front(); hold.HandshakeFinished() && !tlsHeads_->readsPassTheHold) {
      hold.WaitForHead();
    } else {
      hold.Expire();
    }
  }
  if (!tlsHeads_->readsPassTheHold) return;
  for (std::list<TlsHeadHold*>& sessions = tlsHeads_->sessions;
       !sessions.empty() && now >= sessions.front()->Deadline() && closes < kMostClosesInOnePass; ++closes) {
    sessions.front()->Expire();
  }
}

void LwsContext::ReportTooManyKeyUpdates(TooManyKeyUpdates report) {
  if (tlsHeads_) tlsHeads_->tooManyKeyUpdates = std::move(report);
}

void LwsContext::ReadAgain(int descriptor) {
  lws_pollfd readable{descriptor, POLLIN, POLLIN};
  lws_service_fd(context_, &readable);
}

// Held heads that wait for their turn, or to be handed on or closed, are not left for the next wake.
bool LwsContext::HasPendingWork() const {
  return loop_->HasPendingWork() || HasBufferedInput() || !headTurns_.empty() || !settled_.empty() ||
         (tlsHeads_ && tlsHeads_->recordsLeftBehind) || (!held_.empty() && HasExpiredHead(clock_())) ||
         (!hellosCome_.empty() && MayHandshake(std::chrono::steady_clock::now())) ||
         (!hellosComing_.empty() && clock_() >= hellosComing_.front().deadline);
}

bool LwsContext::HasBufferedInput() const { return lws_service_adjust_timeout(context_, 1, 0) == 0; }

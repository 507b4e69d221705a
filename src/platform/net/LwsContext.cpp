#include "platform/net/LwsContext.h"

#include <libwebsockets.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <utility>

#include "platform/net/AnsweredDrain.h"
#include "platform/net/EventLoop.h"
#include "platform/net/HandshakeBudget.h"
#include "platform/net/HeadHold.h"
#include "platform/net/HelloWait.h"
#include "platform/net/ListeningSocket.h"
#include "platform/net/SslReadHook.h"
#include "platform/net/TlsHeadHold.h"
#include "platform/net/TlsKeyUpdates.h"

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
// How long a new connection has for its handshake and head. The library would close every connection due in one pass,
// and thousands would stall the relay: a listener with a screen closes them itself, a few each pass, and gives the
// library's own limit two seconds more.
constexpr std::chrono::seconds kHoldLimit{10};
constexpr unsigned kLibraryHoldSeconds = 12;
// Each close costs the relay some microseconds: thousands of heads that time out together must not stall it.
constexpr int kMostClosesInOnePass = 32;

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

  LwsContext& self = *server;
  const auto clock = [&self] { return self.clock_(); };
  if (self.tlsHeads_) {
    self.tlsHeads_->clock = clock;
    self.hellos_ = std::make_unique<HelloWait>(*self.loop_, clock, kHoldLimit);
    self.loop_->GateHandshakes({
        .mayAnswer = [&self] { return self.handshakesLeft_ > 0 && self.handshakes_->MayHandshake(); },
        .onHeld =
            [&self] {
              if (!self.handshakes_->MayHandshake()) self.RestFromHandshakes();
            },
        .answer =
            [&self](const std::function<void()>& serve) {
              --self.handshakesLeft_;
              self.handshakes_->Spend(serve);
            },
        .isDone = [](const void* session) { return SSL_is_init_finished(static_cast<const SSL*>(session)) == 1; },
    });
  }
  if (self.screen_) self.answered_ = std::make_unique<AnsweredDrain>(*self.loop_, clock);
  if (self.screen_ && !self.tlsHeads_) {
    self.heads_ = std::make_unique<HeadHold>(
        *self.loop_, clock, kHoldLimit, self.screen_,
        [&self](Descriptor socket, const std::string& readFirst) { self.Adopt(std::move(socket), readFirst); },
        *self.answered_);
  }
  self.acceptWatch_ =
      std::make_unique<ReadWatch>(*self.loop_, self.socket_->Handle(), [&self] { self.AcceptConnections(); });
  // Made with the listener, so that a rest from handshakes later costs the hub no new descriptor.
  self.restTimer_ = std::make_unique<Descriptor>(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
  self.restWatch_ = std::make_unique<ReadWatch>(*self.loop_, self.restTimer_->Get(), [&self] { self.EndRest(); });
  return self.acceptWatch_->IsActive() ? std::move(server) : nullptr;
}

std::unique_ptr<LwsContext> LwsContext::CreateClient(PollList& pollList, const lws_context_creation_info& info) {
  std::unique_ptr<LwsContext> client(new LwsContext);
  lws_context_creation_info clientInfo = info;
  clientInfo.port = CONTEXT_PORT_NO_LISTEN;
  clientInfo.fd_limit_per_thread = kClientDescriptors;
  return client->Start(pollList, clientInfo) ? std::move(client) : nullptr;
}

LwsContext::LwsContext() : handshakes_(&HandshakeBudget::OfMainThread()) {}

LwsContext::~LwsContext() {
  if (loop_) loop_->GateHandshakes({});  // The library closes what is held, without this context's share.
  restWatch_.reset();
  hellos_.reset();
  heads_.reset();
  answered_.reset();
  acceptWatch_.reset();
  socket_.reset();
  if (!context_) return;

  // On a loop that is not the library's own, the first call only starts closing the handles; the second frees.
  lws_context_destroy(context_);
  loop_->FinishClosing();
  if (context_) lws_context_destroy(context_);
}

bool LwsContext::Start(PollList& pollList, lws_context_creation_info info) {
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

void LwsContext::ReportTlsOnPlainPort(TlsOnPlainPort report) {
  if (heads_) heads_->ReportTlsOnPlainPort(std::move(report));
}

uint64_t LwsContext::DroppedOctets() const { return answered_ ? answered_->DroppedOctets() : 0; }

void LwsContext::AcceptConnections() {
  for (int count = 0; count < kMostAcceptsInOnePass; ++count) {
    // Connections wait in the backlog, at no cost to the hub, until handshakes may take more of the loop's time.
    if (tlsHeads_ && handshakesLeft_ == 0) return;
    if (tlsHeads_ && !handshakes_->MayHandshake()) return RestFromHandshakes();
    auto arrival = socket_->Accept();
    if (!arrival) return;
    if (admit_ && !admit_(arrival->peer.host)) continue;
    if (size_t needed = 1; tlsHeads_ && !HelloWait::HasCome(arrival->socket.Get(), needed) && hellos_->HasRoom()) {
      hellos_->Wait(std::move(arrival->socket), std::move(arrival->peer.host), needed);
    } else if (tlsHeads_) {
      Handshake(std::move(arrival->socket), std::move(arrival->peer.host), clock_() + kHoldLimit);
    } else if (heads_ && heads_->HasRoom()) {
      heads_->Hold(std::move(arrival->socket), std::move(arrival->peer.host));
    } else {
      Adopt(std::move(arrival->socket), {});
    }
  }
}

// The listening socket is not watched until the rest is over; a timer wakes the loop then, as the socket would.
void LwsContext::RestFromHandshakes() {
  if (!restWatch_) return;
  const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::max(handshakes_->Rest(), std::chrono::steady_clock::duration(1)));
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
// The client's further flights until the handshake has finished, its certificate and signature, which the library
// verifies, are answered within the share too, in whichever pass they may be.
void LwsContext::Handshake(Descriptor socket, std::string peer, std::chrono::steady_clock::time_point deadline) {
  --handshakesLeft_;
  const int descriptor = socket.Get();
  lws* connection = nullptr;
  handshakes_->Spend([&] { connection = lws_adopt_socket_vhost(vhost_, socket.Release()); });  // Closes it on failure.
  if (!connection) return;
  SSL* tls = lws_get_ssl(connection);
  // The head comes ciphered: the session holds it once TLS is up, under the same deadline.
  if (screen_) {
    TlsHeadHold::Attach(tls, screen_, std::move(peer), deadline, *tlsHeads_);
  } else {
    TlsKeyUpdates::Watch(tls, std::move(peer), tlsHeads_->tooManyKeyUpdates, tlsHeads_->clock);
  }
  if (tls && SSL_is_init_finished(tls) != 1) loop_->GateHandshake(descriptor, tls);
}

// Clients whose first records come together are answered in turn, within the share, as those that came with their
// connections are; one whose record does not come within the time for a handshake is closed.
void LwsContext::HandOnHellos() {
  hellos_->CloseLate();
  if (!hellos_->AnyCome()) return;
  // The rest's timer wakes the loop for those that wait, whichever took the pass's handshake.
  if (!handshakes_->MayHandshake()) return RestFromHandshakes();
  if (handshakesLeft_ == 0) return;
  HelloWait::Come come = hellos_->TakeFirstCome();
  Handshake(std::move(come.socket), std::move(come.peer), come.deadline);
}

void LwsContext::Adopt(Descriptor socket, const std::string& readFirst) {
  if (readFirst.empty()) {
    lws_adopt_socket_vhost(vhost_, socket.Release());  // Closes the socket when it fails.
  } else {
    lws_adopt_socket_vhost_readbuf(vhost_, socket.Release(), readFirst.data(), readFirst.size());
  }
}

void LwsContext::Service() {
  SslReadHook::NewPass();
  // The library looks at its buffered input and its time-outs only after some descriptor was ready: give it one.
  const auto now = std::chrono::steady_clock::now();
  if (now >= nextWake_ || HasBufferedInput()) {
    nextWake_ = now + kWakePeriod;
    lws_cancel_service(context_);
  }
  if (answered_) answered_->TakeWaitingTurns();
  if (heads_) heads_->TakeWaitingTurns();
  if (hellos_ && !hellos_->IsEmpty()) HandOnHellos();
  loop_->RunOnce();
  if (hellos_ && hellos_->AnyCome())
    HandOnHellos();  // those whose records came in this run, if the first left the share
  if (heads_ && !heads_->IsEmpty()) heads_->Release();
  if (answered_ && !answered_->IsEmpty()) answered_->CloseDue();
  if (tlsHeads_ && (!tlsHeads_->handshaking.empty() || !tlsHeads_->sessions.empty())) CloseLateTlsHeads();
  if (tlsHeads_ && !tlsHeads_->answered.empty()) LingerAfterTlsAnswers();
  if (answered_) answered_->EndWake();
  if (heads_) heads_->EndWake();
  handshakesLeft_ = kMostTlsAcceptsInOnePass;
  if (tlsHeads_) tlsHeads_->NewPass();
}

// The answer and the end of the session have gone: what the peer still sends is ciphered, and dropped unread.
void LwsContext::LingerAfterTlsAnswers() {
  for (Descriptor& socket : tlsHeads_->answered) {
    if (answered_) answered_->Linger(std::move(socket));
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

void LwsContext::ReportTooManyKeyUpdates(TlsKeyUpdates::Report report) {
  if (tlsHeads_) tlsHeads_->tooManyKeyUpdates = std::move(report);
}

void LwsContext::ReadAgain(int descriptor) {
  lws_pollfd readable{descriptor, POLLIN, POLLIN};
  lws_service_fd(context_, &readable);
}

// Held heads that wait for their turn, or to be handed on or closed, are not left for the next wake.
bool LwsContext::HasPendingWork() const {
  return loop_->HasPendingWork() || HasBufferedInput() || (heads_ && heads_->HasPendingWork()) ||
         (tlsHeads_ && tlsHeads_->recordsLeftBehind) ||
         (hellos_ && hellos_->AnyCome() && handshakes_->MayHandshake()) || (hellos_ && hellos_->HasLate());
}

bool LwsContext::HasBufferedInput() const { return lws_service_adjust_timeout(context_, 1, 0) == 0; }

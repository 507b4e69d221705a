#include "platform/net/LwsContext.h"

#include <libwebsockets.h>
#include <sys/resource.h>

#include <algorithm>
#include <utility>

#include "platform/net/EventLoop.h"
#include "platform/net/ListeningSocket.h"

namespace {

constexpr std::chrono::milliseconds kWakePeriod{100};
constexpr int kMostAcceptsInOnePass = 32;
constexpr unsigned kClientDescriptors = 8;
constexpr rlim_t kHighestDescriptor = 70'000;  // Room for the 65535 connections that a hub can be set to.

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
                                                     int* socketError) {
  std::unique_ptr<LwsContext> server(new LwsContext);
  server->admit_ = std::move(admit);
  server->socket_ = ListeningSocket::Open(host, port, socketError);

  lws_context_creation_info serverInfo = info;
  serverInfo.port = CONTEXT_PORT_NO_LISTEN_SERVER;
  if (!server->socket_ || !server->Start(pollList, serverInfo)) return nullptr;

  server->acceptWatch_ = std::make_unique<ReadWatch>(*server->loop_, server->socket_->Handle(),
                                                     [self = server.get()] { self->AcceptConnections(); });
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
  acceptWatch_.reset();
  socket_.reset();
  if (!context_) return;

  // On a loop that is not the library's own, the first call only starts closing the handles; the second frees.
  lws_context_destroy(context_);
  loop_->FinishClosing();
  if (context_) lws_context_destroy(context_);
}

bool LwsContext::Start(PollList& pollList, lws_context_creation_info info) {
  loop_ = EventLoop::Create(pollList);
  if (!loop_) return false;

  void* loops[] = {loop_->Handle()};
  info.foreign_loops = loops;
  info.pcontext = &context_;
  info.uid = -1;
  info.gid = -1;
  info.http_proxy_address = ":0";  // Port 0 is no proxy; without an address the library obeys $http_proxy.
  info.options |= LWS_SERVER_OPTION_LIBUV | LWS_SERVER_OPTION_EXPLICIT_VHOSTS | LWS_SERVER_OPTION_DISABLE_OS_CA_CERTS;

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
    auto arrival = socket_->Accept();
    if (!arrival) return;
    if (admit_ && !admit_(arrival->peer.host)) continue;
    lws_adopt_socket_vhost(vhost_, arrival->socket.Release());  // Closes the socket when it fails.
  }
}

void LwsContext::Service() {
  // The library looks at its buffered input and its time-outs only after some descriptor was ready: give it one.
  const auto now = std::chrono::steady_clock::now();
  if (now >= nextWake_ || HasBufferedInput()) {
    nextWake_ = now + kWakePeriod;
    lws_cancel_service(context_);
  }
  loop_->RunOnce();
}

void LwsContext::ReadAgain(int descriptor) {
  lws_pollfd readable{descriptor, POLLIN, POLLIN};
  lws_service_fd(context_, &readable);
}

bool LwsContext::HasPendingWork() const { return loop_->HasPendingWork() || HasBufferedInput(); }

bool LwsContext::HasBufferedInput() const { return lws_service_adjust_timeout(context_, 1, 0) == 0; }

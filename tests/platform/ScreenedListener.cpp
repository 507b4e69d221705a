/*
 * Runs a real server and its clients on one thread, so nothing is accepted, answered or closed
 * until a helper calls `Service()`. `SetUp` creates the context on `pollList_` and ties its clock
 * to `now_`, which `ServiceUntil` moves. Clients connect and send through plain blocking sockets.
 * The probes at the end look at the server's own socket for a client, which the waiting helpers
 * use to tell when a head has been taken or octets have arrived.
 */
#include "ScreenedListener.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "hub/support/LoopbackEnds.h"

namespace {

using namespace std::chrono_literals;

// A nonzero return makes libwebsockets close the connection; for the other reasons 0 lets it carry
// on.
int CloseEverything(lws*, lws_callback_reasons reason, void*, void*, size_t) {
  return reason == LWS_CALLBACK_HTTP ? -1 : 0;
}
// The empty entry ends the list, which libwebsockets walks until it meets a null name.
constexpr lws_protocols kProtocols[] = {{"http", CloseEverything, 0, 4096, 0, nullptr, 0}, {}};

}  // namespace

const std::string ScreenedListener::kAnswer = "HTTP/1.1 505 HTTP Version Not Supported\r\ncontent-length: 0\r\n\r\n";

void ScreenedListener::SetUp() {
  // Each connection takes a descriptor at both ends, as many as the program allows itself.
  if (rlimit openFiles; getrlimit(RLIMIT_NOFILE, &openFiles) == 0) {
    // Raising the soft limit as far as the hard one needs no privilege.
    openFiles.rlim_cur = openFiles.rlim_max;
    setrlimit(RLIMIT_NOFILE, &openFiles);
  }
  lws_set_log_level(0, nullptr);
  info_.protocols = kProtocols;
  context_ = LwsContext::CreateServer(pollList_, info_, "127.0.0.1", port_, {}, nullptr,
                                      [](std::string_view, const std::string&) {
                                        return LwsContext::HeadVerdict{kAnswer, 0, {}};
                                      });
  ASSERT_TRUE(context_);
  context_->UseClock([this] { return now_; });
}

Descriptor ScreenedListener::Connect(const std::string& octets) const {
  Descriptor client(socket(AF_INET, SOCK_STREAM, 0));
  const sockaddr_in address{AF_INET, htons(port_), {htonl(INADDR_LOOPBACK)}, {}};
  EXPECT_EQ(connect(client.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  Send(client, octets);
  return client;
}

void ScreenedListener::Send(const Descriptor& client, const std::string& octets) {
  // With `MSG_NOSIGNAL`, a connection that is already closed fails the expectation instead of
  // ending the test program with SIGPIPE.
  EXPECT_EQ(send(client.Get(), octets.data(), octets.size(), MSG_NOSIGNAL), static_cast<ssize_t>(octets.size()));
}

ssize_t ScreenedListener::SendWhatFits(const Descriptor& client, size_t size) {
  const std::string octets(size, 'x');
  const ssize_t sent = send(client.Get(), octets.data(), octets.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  // A full socket buffer counts as 0 octets sent, which keeps -1 for a connection that has failed.
  return sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : sent;
}

bool ScreenedListener::IsReadable(const Descriptor& client) {
  pollfd readable{client.Get(), POLLIN, 0};
  // An end of stream or a socket error counts as readable too, since `poll` reports those as well.
  return poll(&readable, 1, 0) == 1;
}

std::string ScreenedListener::ReadAll(const Descriptor& client) {
  std::string octets;
  char buffer[4096];
  // Blocks until the peer closes or the connection fails, so the server must have been served that
  // far beforehand.
  for (ssize_t size; (size = recv(client.Get(), buffer, sizeof buffer, 0)) > 0;) octets.append(buffer, size);
  return octets;
}

size_t ScreenedListener::CountReadable(const std::vector<Descriptor>& clients) {
  return std::ranges::count_if(clients, [](const Descriptor& client) { return IsReadable(client); });
}

testing::AssertionResult ScreenedListener::ServiceUntil(const std::function<bool()>& done,
                                                        std::chrono::milliseconds step) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  // Gives up only when both bounds are spent: 1000 passes done in one second go on until the
  // fifth. `done` is asked before the clock first moves and once more after the loop, so it must
  // bear repeated calls.
  int pass = 0;
  // A test that has failed waits no more.
  for (; !HasFailure() && (pass < 1000 || std::chrono::steady_clock::now() < deadline) && !done(); ++pass) {
    now_ += step;
    context_->Service();
    pollList_.SocketWait(1ms, true);
  }
  if (done()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "not done after " << pass << " passes";
}

testing::AssertionResult ScreenedListener::AwaitArrival(const std::function<bool()>& arrived) {
  if (LoopbackEnds::Await(arrived)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "what was sent never arrived";
}

testing::AssertionResult ScreenedListener::AwaitWhatTheHubSent(const std::vector<Descriptor>& clients) {
  return AwaitArrival([&] {
    return std::ranges::all_of(clients, [](const Descriptor& client) {
      const int hubEnd = HubEndOf(client);
      // Once the hub's end is gone, the end of the stream makes the client readable.
      return hubEnd >= 0 ? LoopbackEnds::Delivered(hubEnd) : IsReadable(client);
    });
  });
}

// A head once taken stays so until more of it comes: each client is looked for once it has been.
testing::AssertionResult ScreenedListener::ServiceUntilHeld(const std::vector<Descriptor>& clients) {
  // Kept across passes, so each pass resumes at the first client not yet seen held. A mark of 3
  // means that the hub has looked at two octets.
  size_t held = 0;
  if (testing::AssertionResult done = ServiceUntil([&] {
        while (held < clients.size() && LowWaterAtHub(clients[held]) == 3) ++held;
        return held == clients.size();
      });
      !done) {
    return done << " (" << held << " of " << clients.size() << " held)";
  }
  // The clock stands still here, so finishing the work brings no time-out nearer.
  for (int pass = 0; pass < 1000 && context_->HasPendingWork(); ++pass) context_->Service();
  if (context_->HasPendingWork()) return testing::AssertionFailure() << "the hub still has work after 1000 passes";
  return testing::AssertionSuccess();
}

testing::AssertionResult ScreenedListener::Answered(size_t count, std::vector<Descriptor>& clients) {
  // An index, because `push_back` may move the vector's elements.
  const size_t first = clients.size();
  for (size_t made = 0; made < count; ++made) {
    clients.push_back(Connect("POST / HTTP/2.0\r\n\r\n"));
    // `connect` blocks the thread that also accepts, so the queue is emptied after every 32nd
    // client (`made` 31, 63 and so on) before it can fill.
    if (made % 32 == 31) context_->Service();
  }
  return ServiceUntil([&] {
    return std::all_of(clients.begin() + first, clients.end(),
                       [](const Descriptor& client) { return IsReadable(client); });
  });
}

int ScreenedListener::HubEndOf(const Descriptor& client) { return LoopbackEnds::ServerEndOf(client.Get()); }

int ScreenedListener::UnreadAtHub(const Descriptor& client) {
  // Stays -1 when the hub's end is gone and the call fails, which sets it apart from 0, nothing
  // left unread.
  int unread = -1;
  ioctl(HubEndOf(client), FIONREAD, &unread);
  return unread;
}

int ScreenedListener::LowWaterAtHub(const Descriptor& client) {
  int octets = -1;
  socklen_t size = sizeof octets;
  getsockopt(HubEndOf(client), SOL_SOCKET, SO_RCVLOWAT, &octets, &size);
  return octets;
}

#include "platform/net/EventLoop.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <poll.h>
#include <sys/socket.h>
#include <uv.h>

#include <string>
#include <vector>

#include "platform/Descriptor.h"
#include "platform/net/PollList.h"

namespace {

constexpr int kConnections = 100;

// One connection as another library on the loop serves it: each time its socket is readable it reads once, and at
// the end or on an error it stops watching, closes the handle and then the socket.
struct Served {
  uv_poll_t* handle = nullptr;
  int socket = -1;
  std::string read;
  bool closed = false;
  int* closes = nullptr;

  void Close() {
    uv_poll_stop(handle);
    uv_close(reinterpret_cast<uv_handle_t*>(handle),
             [](uv_handle_t* gone) { delete reinterpret_cast<uv_poll_t*>(gone); });
    close(socket);
    closed = true;
    ++*closes;
  }
};

void OnReadable(uv_poll_t* handle, int status, int) {
  auto& served = *static_cast<Served*>(handle->data);
  char octets[256];
  const ssize_t size = status < 0 ? -1 : recv(served.socket, octets, sizeof octets, MSG_DONTWAIT);
  if (size > 0) return served.read.append(octets, size), void();
  served.Close();
}

// Clients on loopback whose ends another library serves on a paced loop.
class EventLoopTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    loop_ = EventLoop::Create(pollList_);
    ASSERT_TRUE(loop_);
    loop_->PaceCloses();
    const Descriptor listener(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{AF_INET, 0, {htonl(INADDR_LOOPBACK)}, {}};
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(listen(listener.Get(), kConnections), 0);
    getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &size);
    for (Served& served : served_) {
      clients_.emplace_back(socket(AF_INET, SOCK_STREAM, 0));
      ASSERT_EQ(connect(clients_.back().Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      served.socket = accept(listener.Get(), nullptr, nullptr);
      served.closes = &closes_;
      served.handle = new uv_poll_t;
      served.handle->data = &served;
      ASSERT_EQ(uv_poll_init(loop_->Handle(), served.handle, served.socket), 0);
      uv_poll_start(served.handle, UV_READABLE, &OnReadable);
    }
  }

  void TearDown() override {
    for (Served& served : served_) {
      if (!served.closed) served.Close();
    }
    loop_->FinishClosing();
  }

  // Every client end closes, each with a FIN or a reset as the test asks, once it has sent `Last(n)`.
  testing::AssertionResult CloseEveryClient() {
    for (size_t n = 0; n < clients_.size(); ++n) {
      send(clients_[n].Get(), Last(n).data(), Last(n).size(), MSG_NOSIGNAL);
      if (GetParam()) {
        const linger reset{1, 0};
        setsockopt(clients_[n].Get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      }
      clients_[n] = Descriptor();
    }
    // Until every end has come: each socket is readable, or in error.
    for (Served& served : served_) {
      pollfd ready{served.socket, POLLIN, 0};
      if (poll(&ready, 1, 5000) != 1) return testing::AssertionFailure() << "an end never came";
    }
    return testing::AssertionSuccess();
  }

  // Some clients send a last frame before they end.
  static std::string Last(size_t n) { return n % 3 == 0 ? "frame " + std::to_string(n) : ""; }

  PollList pollList_;
  std::unique_ptr<EventLoop> loop_;
  std::vector<Descriptor> clients_;
  Served served_[kConnections];
  int closes_ = 0;
};

TEST_P(EventLoopTest, PeersThatEndTogetherAreClosedAShareEachRunAndNoneWaitsForLong) {
  ASSERT_TRUE(CloseEveryClient());
  std::vector<int> closesInRun;
  for (int run = 0; run < 20 && closes_ < kConnections; ++run) {
    const int before = closes_;
    loop_->RunOnce();
    closesInRun.push_back(closes_ - before);
    EXPECT_LE(closesInRun.back(), EventLoop::kMostClosesInOneRun);
    // The library may close a waiting connection itself: it is then not served again.
    if (run == 0) {
      // While some wait unwatched, the loop is not to sleep.
      EXPECT_TRUE(loop_->HasPendingWork());
      for (int n = kConnections - 5; n < kConnections; ++n) {
        if (!served_[n].closed) served_[n].Close();
      }
    }
  }
  EXPECT_EQ(closes_, kConnections);
  EXPECT_FALSE(loop_->HasPendingWork());
  EXPECT_LE(closesInRun.size(), static_cast<size_t>(kConnections / EventLoop::kMostClosesInOneRun + 3));
  // A reset may drop what its peer sent last; an end never does.
  if (!GetParam()) {
    for (size_t n = 0; n < kConnections; ++n) EXPECT_EQ(served_[n].read, Last(n)) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(FinOrReset, EventLoopTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "Reset" : "Fin"; });

TEST(EventLoop, IsWhatTheLibrariesCall) { EXPECT_TRUE(EventLoop::IsInPlace()); }

}  // namespace

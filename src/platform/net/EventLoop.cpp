// The program defines uv_poll_start, uv_poll_stop and uv_close, so that libwebsockets' calls come here first, as its
// SSL_read calls do (see SslReadHook.cpp): on a paced loop the library's poll callbacks go through `LibraryWatches`,
// which holds back the closes past a run's share and the flights of handshakes past the share of handshakes. On any
// other loop, and for the watches of this file, they call libuv's at once. The three must stay in the program's dynamic
// symbol table: the library's libuv plugin, which it loads as it makes its first context, would otherwise bind to
// libuv's. `IsInPlace` tells.

#include "platform/net/EventLoop.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <uv.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/net/PollList.h"

namespace {

// Closing one handle can close the next, but only a few deep.
constexpr int kMostClosingRuns = 100;

void* LibuvFunction(const char* name) {
  void* found = dlsym(RTLD_NEXT, name);
  if (!found) std::abort();  // No descriptor could be watched at all.
  return found;
}

int StartPoll(uv_poll_t* handle, int events, uv_poll_cb callback) {
  static const auto start = reinterpret_cast<int (*)(uv_poll_t*, int, uv_poll_cb)>(LibuvFunction("uv_poll_start"));
  return start(handle, events, callback);
}

int StopPoll(uv_poll_t* handle) {
  static const auto stop = reinterpret_cast<int (*)(uv_poll_t*)>(LibuvFunction("uv_poll_stop"));
  return stop(handle);
}

void CloseHandle(uv_handle_t* handle, uv_close_cb callback) {
  static const auto close = reinterpret_cast<void (*)(uv_handle_t*, uv_close_cb)>(LibuvFunction("uv_close"));
  close(handle, callback);
}

// A reset, or an end with nothing before it: the library would close the connection as soon as it looked.
bool PeerHasClosed(const uv_poll_t* handle, int status) {
  if (status < 0) return true;  // libuv's report of POLLERR
  uv_os_fd_t descriptor = -1;
  if (uv_fileno(reinterpret_cast<const uv_handle_t*>(handle), &descriptor) != 0) return false;
  char octet;
  const ssize_t size = recv(descriptor, &octet, 1, MSG_PEEK | MSG_DONTWAIT);
  // The library's own pipe is no socket, and never closes this way.
  return size == 0 || (size < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ENOTSOCK);
}

}  // namespace

/// What another library watches on a paced loop: those of its descriptors that wait for a later run to close, and the
/// flights of handshakes that wait for the gate's share.
class LibraryWatches {
 public:
  explicit LibraryWatches(uv_loop_t* loop) : loop_(loop) { Paced().push_back(this); }
  ~LibraryWatches() { std::erase(Paced(), this); }

  static LibraryWatches* Of(const uv_loop_t* loop) {
    for (LibraryWatches* watches : Paced()) {
      if (watches->loop_ == loop) return watches;
    }
    return nullptr;
  }

  int Start(uv_poll_t* handle, int events, uv_poll_cb callback) {
    Watched& watched = watched_[handle];
    watched.callback = callback;
    watched.events = events;
    LeaveTurns(watched);  // It wants something else of the descriptor: the library decides what becomes of it.
    return StartPoll(handle, events, &LibraryWatches::OnReady);
  }

  void Stop(uv_poll_t* handle) {
    if (const auto found = watched_.find(handle); found != watched_.end()) LeaveTurns(found->second);
  }

  void Forget(uv_poll_t* handle) {
    if (const auto found = watched_.find(handle); found != watched_.end()) {
      LeaveTurns(found->second);
      watched_.erase(found);
    }
    if (uv_os_fd_t descriptor = -1; !handshakes_.empty() && uv_fileno(AsHandle(handle), &descriptor) == 0) {
      handshakes_.erase(descriptor);
    }
  }

  // Without a gate, the flights held are watched again, and every handshake passes freely.
  void Gate(EventLoop::HandshakeGate gate) {
    gate_ = std::move(gate);
    if (gate_.answer) return;
    handshakes_.clear();
    for (; !flights_.empty(); flights_.pop_front()) {
      if (Watched* watched = WaitingIn(flights_.front(), &Watched::isFlightHeld)) {
        watched->isFlightHeld = false;
        StartPoll(flights_.front(), watched->events, &LibraryWatches::OnReady);
      }
    }
    heldFlights_ = 0;
  }
  void GateHandshake(int descriptor, const void* session) {
    if (gate_.answer) handshakes_[descriptor] = session;
  }

  // Before each run: a new share, and those that waited longest are watched again, as many as it allows.
  void BeginRun() {
    closesLeft_ = EventLoop::kMostClosesInOneRun;
    for (int resumed = 0; resumed < closesLeft_ && !turns_.empty(); turns_.pop_front()) {
      if (Watched* watched = WaitingIn(turns_.front(), &Watched::isWaiting)) {
        watched->isWaiting = false;
        --waiting_;
        ++resumed;
        StartPoll(turns_.front(), watched->events, &LibraryWatches::OnReady);
      }
    }
    // One flight: once it has been answered, the gate is shut for a while.
    for (; !flights_.empty() && gate_.mayAnswer(); flights_.pop_front()) {
      if (Watched* watched = WaitingIn(flights_.front(), &Watched::isFlightHeld)) {
        watched->isFlightHeld = false;
        --heldFlights_;
        StartPoll(flights_.front(), watched->events, &LibraryWatches::OnReady);
        flights_.pop_front();
        break;
      }
    }
  }

  bool HasWaiting() const { return waiting_ > 0 || (heldFlights_ > 0 && gate_.mayAnswer()); }

 private:
  struct Watched {
    uv_poll_cb callback = nullptr;
    int events = 0;
    bool isWaiting = false;     // to close, in `turns_`
    bool isFlightHeld = false;  // a handshake's flight, in `flights_`
  };

  static std::vector<LibraryWatches*>& Paced() {
    static std::vector<LibraryWatches*> paced;
    return paced;
  }

  static uv_handle_t* AsHandle(uv_poll_t* handle) { return reinterpret_cast<uv_handle_t*>(handle); }

  static void OnReady(uv_poll_t* handle, int status, int events) {
    LibraryWatches* watches = Of(handle->loop);
    if (!watches) return;
    const auto found = watches->watched_.find(handle);
    if (found == watches->watched_.end()) return;
    if (!watches->handshakes_.empty() && watches->ServeHandshake(handle, found->second, status, events)) return;
    if (watches->closesLeft_ == 0 && PeerHasClosed(handle, status)) return watches->Wait(handle, found->second);
    found->second.callback(handle, status, events);  // may close the handle, whose memory lasts until the loop frees it
    watches->CountClose(handle);
  }

  // Whether the event was a flight of a handshake under way, answered now or held for later. A peer that has ended or
  // reset its side costs the library nothing to close: it takes its turn among the closes.
  bool ServeHandshake(uv_poll_t* handle, Watched& watched, int status, int events) {
    uv_os_fd_t descriptor = -1;
    if (uv_fileno(AsHandle(handle), &descriptor) != 0) return false;
    const auto handshake = handshakes_.find(descriptor);
    if (handshake == handshakes_.end()) return false;
    if (!gate_.mayAnswer()) {
      if (PeerHasClosed(handle, status)) return false;
      HoldFlight(handle, watched);
      gate_.onHeld();
      return true;
    }
    const void* session = handshake->second;
    gate_.answer([&] { watched.callback(handle, status, events); });
    // The handshake's record is gone with its handle; and its session, once it has finished, is the library's alone.
    if (uv_is_closing(AsHandle(handle)) || gate_.isDone(session)) handshakes_.erase(descriptor);
    CountClose(handle);
    return true;
  }

  void CountClose(uv_poll_t* handle) {
    if (uv_is_closing(AsHandle(handle)) && closesLeft_ > 0) --closesLeft_;
  }

  // Unwatched, as its socket stays readable and would wake the loop: to close, or as a flight.
  void Wait(uv_poll_t* handle, Watched& watched) { Unwatch(handle, watched.isWaiting, waiting_, turns_); }
  void HoldFlight(uv_poll_t* handle, Watched& watched) {
    Unwatch(handle, watched.isFlightHeld, heldFlights_, flights_);
  }
  static void Unwatch(uv_poll_t* handle, bool& isIn, size_t& count, std::deque<uv_poll_t*>& list) {
    StopPoll(handle);
    if (std::exchange(isIn, true)) return;
    ++count;
    list.push_back(handle);
  }

  // A handle that still waits in a list that it is in; its place in the other lists is passed over when its turn comes.
  Watched* WaitingIn(uv_poll_t* handle, bool Watched::*waiting) {
    const auto found = watched_.find(handle);
    return found != watched_.end() && found->second.*waiting ? &found->second : nullptr;
  }

  void LeaveTurns(Watched& watched) {
    if (std::exchange(watched.isWaiting, false)) --waiting_;
    if (std::exchange(watched.isFlightHeld, false)) --heldFlights_;
  }

  uv_loop_t* loop_;
  std::unordered_map<uv_poll_t*, Watched> watched_;
  std::deque<uv_poll_t*> turns_;
  size_t waiting_ = 0;
  int closesLeft_ = EventLoop::kMostClosesInOneRun;
  EventLoop::HandshakeGate gate_;
  std::unordered_map<int, const void*> handshakes_;  // by descriptor, each with its session
  std::deque<uv_poll_t*> flights_;
  size_t heldFlights_ = 0;
};

std::unique_ptr<EventLoop> EventLoop::Create(PollList& pollList) {
  auto loop = std::make_unique<uv_loop_t>();
  if (uv_loop_init(loop.get()) != 0) return nullptr;
  return std::unique_ptr<EventLoop>(new EventLoop(pollList, std::move(loop)));
}

EventLoop::EventLoop(PollList& pollList, std::unique_ptr<uv_loop_t> loop)
    : pollList_(pollList), loop_(std::move(loop)) {
  pollList_.SetPollDescriptor(uv_backend_fd(loop_.get()), POLLIN);
}

EventLoop::~EventLoop() {
  pollList_.RemovePollDescriptor(uv_backend_fd(loop_.get()));
  FinishClosing();
  watches_.reset();
  uv_loop_close(loop_.get());
}

void EventLoop::PaceCloses() {
  if (!watches_) watches_ = std::make_unique<LibraryWatches>(loop_.get());
}

void EventLoop::GateHandshakes(HandshakeGate gate) {
  if (watches_) watches_->Gate(std::move(gate));
}

void EventLoop::GateHandshake(int descriptor, const void* session) {
  if (watches_) watches_->GateHandshake(descriptor, session);
}

void EventLoop::RunOnce() {
  if (watches_) watches_->BeginRun();
  uv_run(loop_.get(), UV_RUN_NOWAIT);
}

bool EventLoop::HasPendingWork() const {
  return (watches_ && watches_->HasWaiting()) || (uv_loop_alive(loop_.get()) && uv_backend_timeout(loop_.get()) == 0);
}

void EventLoop::FinishClosing() {
  for (int run = 0; run < kMostClosingRuns && uv_loop_alive(loop_.get()); ++run) RunOnce();
}

bool EventLoop::IsInPlace() {
  return dlsym(RTLD_DEFAULT, "uv_poll_start") == reinterpret_cast<void*>(&uv_poll_start) &&
         dlsym(RTLD_DEFAULT, "uv_poll_stop") == reinterpret_cast<void*>(&uv_poll_stop) &&
         dlsym(RTLD_DEFAULT, "uv_close") == reinterpret_cast<void*>(&uv_close);
}

ReadWatch::ReadWatch(EventLoop& loop, int descriptor, std::function<void()> onReadable)
    : onReadable_(std::move(onReadable)) {
  auto handle = std::make_unique<uv_poll_t>();
  if (uv_poll_init(loop.Handle(), handle.get(), descriptor) != 0) return;
  handle_ = handle.release();
  handle_->data = this;
  StartPoll(handle_, UV_READABLE, &ReadWatch::OnReady);
}

void ReadWatch::OnReady(uv_poll_t* ready, int, int) { static_cast<ReadWatch*>(ready->data)->onReadable_(); }

void ReadWatch::Pause() {
  if (!handle_ || isPaused_) return;
  isPaused_ = true;
  StopPoll(handle_);
}

void ReadWatch::Resume() {
  if (!handle_ || !isPaused_) return;
  isPaused_ = false;
  StartPoll(handle_, UV_READABLE, &ReadWatch::OnReady);
}

ReadWatch::~ReadWatch() {
  if (!handle_) return;
  CloseHandle(reinterpret_cast<uv_handle_t*>(handle_),
              [](uv_handle_t* closed) { delete reinterpret_cast<uv_poll_t*>(closed); });
}

extern "C" [[gnu::visibility("default")]] int uv_poll_start(uv_poll_t* handle, int events, uv_poll_cb callback) {
  LibraryWatches* watches = handle ? LibraryWatches::Of(handle->loop) : nullptr;
  return watches ? watches->Start(handle, events, callback) : StartPoll(handle, events, callback);
}

extern "C" [[gnu::visibility("default")]] int uv_poll_stop(uv_poll_t* handle) {
  if (LibraryWatches* watches = handle ? LibraryWatches::Of(handle->loop) : nullptr) watches->Stop(handle);
  return StopPoll(handle);
}

extern "C" [[gnu::visibility("default")]] void uv_close(uv_handle_t* handle, uv_close_cb callback) {
  if (LibraryWatches* watches = handle && handle->type == UV_POLL ? LibraryWatches::Of(handle->loop) : nullptr) {
    watches->Forget(reinterpret_cast<uv_poll_t*>(handle));
  }
  CloseHandle(handle, callback);
}

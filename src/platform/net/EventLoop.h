#pragma once

#include <functional>
#include <memory>

class LibraryWatches;
class PollList;
struct uv_loop_s;
struct uv_poll_s;

/// A libuv loop that never blocks: the main loop runs it, and sleeps on its one descriptor through the `PollList`.
class EventLoop {
 public:
  /// Null when the system has no descriptors left. The poll list must outlive the loop.
  static std::unique_ptr<EventLoop> Create(PollList& pollList);
  ~EventLoop();

  /// Handles what is ready or due now.
  void RunOnce();

  /// Whether the loop must run again although its descriptor may not be ready.
  bool HasPendingWork() const;

  /// Runs the loop until the handles that were told to close have done so.
  void FinishClosing();

  /// From now on, of the descriptors that another library watches on this loop, at most `kMostClosesInOneRun` whose
  /// peers have closed or reset are served in one run: thousands of devices whose connections end together (a rack
  /// that loses power, a switch that restarts) would each cost the run some hundred microseconds of frees and closes.
  /// The others wait their turn unwatched, in the order in which they came, and each run serves the longest waiting.
  /// Their sockets hold nothing before the end, so no octet waits behind it. Only the main thread runs paced loops.
  void PaceCloses();
  static constexpr int kMostClosesInOneRun = 32;

  /// What a paced loop asks before it serves the library's watch of a descriptor whose TLS handshake is under way: each
  /// flight of the client's (its hello, its certificate and signature) costs the loop a key exchange or a verification.
  struct HandshakeGate {
    /// Whether a flight may be answered now.
    std::function<bool()> mayAnswer;
    /// A flight waits, unwatched: the loop is to be woken once one may be answered.
    std::function<void()> onHeld;
    /// Answers one by calling `serve`, charging the share with it.
    std::function<void(const std::function<void()>& serve)> answer;
    /// Whether the handshake of `session` has finished, so that its connection's events pass freely.
    std::function<bool(const void* session)> isDone;
  };
  /// Only for a paced loop. An empty gate lets every handshake pass again, as before one was given.
  void GateHandshakes(HandshakeGate gate);
  /// The flights that come on `descriptor` until the handshake of `session` has finished are answered within the
  /// gate's share; those past it wait their turn unwatched, in the order in which they came.
  void GateHandshake(int descriptor, const void* session);

  uv_loop_s* Handle() const { return loop_.get(); }

  /// Whether the libraries that the program loads call its own `uv_poll_start`, `uv_poll_stop` and `uv_close`. When
  /// not, the program was built without them in its dynamic symbol table, and must not run: the closes of connections
  /// that end together would not be paced.
  static bool IsInPlace();

 private:
  EventLoop(PollList& pollList, std::unique_ptr<uv_loop_s> loop);

  PollList& pollList_;
  std::unique_ptr<uv_loop_s> loop_;
  std::unique_ptr<LibraryWatches> watches_;
};

/// Has an event loop call a function whenever a descriptor is readable, for as long as the watch lives.
class ReadWatch {
 public:
  ReadWatch(EventLoop& loop, int descriptor, std::function<void()> onReadable);
  ReadWatch(const ReadWatch&) = delete;
  ReadWatch& operator=(const ReadWatch&) = delete;
  ~ReadWatch();

  bool IsActive() const { return handle_ != nullptr; }

  /// A watch that is paused calls nothing, and does not wake the loop, until it is resumed.
  void Pause();
  void Resume();

 private:
  static void OnReady(uv_poll_s* ready, int status, int events);

  std::function<void()> onReadable_;
  uv_poll_s* handle_ = nullptr;  // Freed by the loop, which needs it for one more run after the watch is gone.
  bool isPaused_ = false;
};

#include "platform/net/AnsweredDrain.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/net/EventLoop.h"

namespace {

constexpr std::chrono::seconds kLinger{2};
constexpr std::chrono::milliseconds kPeriod{100};
constexpr size_t kMostDroppedInOnePeriod = 256 << 10;
// Each close costs the relay some microseconds: thousands that time out together must not stall it.
constexpr int kMostClosesInOnePass = 32;

bool IsTransient(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

}  // namespace

AnsweredDrain::AnsweredDrain(EventLoop& loop, Clock clock) : loop_(loop), clock_(std::move(clock)) {}

AnsweredDrain::~AnsweredDrain() {
  turns_.clear();
  laterTurns_.clear();
  answered_.clear();
}

void AnsweredDrain::Answer(std::list<HeldConnection>& from, std::list<HeldConnection>::iterator held,
                           const std::string& answer) {
  MakeRoom();
  answered_.splice(answered_.end(), from, held);
  held->place = held;
  held->isAnswered = true;
  held->deadline = clock_() + kLinger;
  TakeTurn(*held);
  // A new connection has all of its send buffer free, and an answer of the screen is small.
  send(held->socket.Get(), answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  shutdown(held->socket.Get(), SHUT_WR);
  held->SetLowWater(1);
}

void AnsweredDrain::Linger(Descriptor socket) {
  MakeRoom();
  HeldConnection& held = answered_.emplace_back();
  held.place = std::prev(answered_.end());
  held.socket = std::move(socket);
  held.isAnswered = true;
  held.deadline = clock_() + kLinger;
  shutdown(held.socket.Get(), SHUT_WR);
  held.watch = Watch(held);
}

std::unique_ptr<ReadWatch> AnsweredDrain::Watch(HeldConnection& held) {
  return std::make_unique<ReadWatch>(loop_, held.socket.Get(), [this, &held] { TakeTurn(held); });
}

// The one answered first has had the longest to read its answer.
void AnsweredDrain::MakeRoom() {
  while (answered_.size() >= kMostAnswered) Close(answered_.begin());
}

void AnsweredDrain::TakeTurn(HeldConnection& held) {
  if (wakeBudget_ == 0) return held.WaitForTurn(turns_);
  DropInput(held);
}

void AnsweredDrain::TakeWaitingTurns() {
  while (wakeBudget_ > 0 && !turns_.empty()) {
    HeldConnection& held = *turns_.front();
    held.LeaveTurns();
    DropInput(held);
  }
}

void AnsweredDrain::EndWake() {
  for (HeldConnection* held : laterTurns_) held->turnList = &turns_;
  turns_.splice(turns_.end(), laterTurns_);
  wakeBudget_ = kMostDroppedInOneWake;
}

void AnsweredDrain::DropInput(HeldConnection& held) {
  static char buffer[kMostDroppedInOneRead];  // Its content is never read; only the main thread services contexts.
  const size_t most = std::min({sizeof buffer, wakeBudget_, kMostDroppedInOnePeriod - held.droppedInPeriod});
  if (most == 0) return held.WaitForTurn(turns_);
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
    held.WaitForTurn(laterTurns_);
  }
}

// A paused connection is not watched until its next period: the socket stays readable, and would wake the loop.
void AnsweredDrain::PaceDropping(HeldConnection& held, std::chrono::steady_clock::time_point now) {
  if (now < held.periodEnd) return;
  held.periodEnd = now + kPeriod;
  held.droppedInPeriod = 0;
  if (!held.isPaused) return;
  held.isPaused = false;
  if (held.watch) held.watch->Resume();
}

std::list<HeldConnection>::iterator AnsweredDrain::Close(std::list<HeldConnection>::iterator held) {
  held->LeaveTurns();
  return answered_.erase(held);
}

void AnsweredDrain::CloseDue() {
  const auto now = clock_();
  int closes = 0;
  for (auto held = answered_.begin(); held != answered_.end();) {
    if ((held->failed || now >= held->deadline) && closes < kMostClosesInOnePass) {
      held = Close(held);
      ++closes;
    } else {
      PaceDropping(*held, now);
      ++held;
    }
  }
}

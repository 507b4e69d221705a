#include "platform/net/HeadHold.h"

#include <sys/socket.h>

#include <cerrno>
#include <utility>

#include "platform/net/AnsweredDrain.h"
#include "platform/net/EventLoop.h"
#include "platform/net/HeadEnd.h"

namespace {

constexpr size_t kMostHeld = 4096;
// Each close costs the relay some microseconds: thousands of heads that time out together must not stall it.
constexpr int kMostClosesInOnePass = 32;
constexpr size_t kMostHeadOctets = LwsContext::kMostHeadOctets;

bool IsTransient(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

}  // namespace

HeadHold::HeadHold(EventLoop& loop, Clock clock, std::chrono::steady_clock::duration limit,
                   LwsContext::HeadScreen screen, Adoption adopt, AnsweredDrain& drain)
    : loop_(loop),
      clock_(std::move(clock)),
      limit_(limit),
      screen_(std::move(screen)),
      adopt_(std::move(adopt)),
      drain_(drain) {}

HeadHold::~HeadHold() {
  turns_.clear();
  held_.clear();
  settled_.clear();
}

bool HeadHold::HasRoom() const { return held_.size() < kMostHeld; }

void HeadHold::Hold(Descriptor socket, std::string peer) {
  HeldConnection& held = held_.emplace_back();
  held.place = std::prev(held_.end());
  held.socket = std::move(socket);
  held.peer = std::move(peer);
  held.deadline = clock_() + limit_;
  held.watch = Watch(held);
  if (!held.watch->IsActive()) Settle(held);
}

// Once answered, it belongs to the drain, and keeps this watch.
std::unique_ptr<ReadWatch> HeadHold::Watch(HeldConnection& held) {
  return std::make_unique<ReadWatch>(loop_, held.socket.Get(), [this, &held] {
    if (held.isAnswered) return drain_.TakeTurn(held);
    if (looksLeft_ == 0) return held.WaitForTurn(turns_);
    --looksLeft_;
    Look(held);
  });
}

void HeadHold::Look(HeldConnection& held) {
  ReadHead(held);
  if (held.isComplete || held.failed) Settle(held);
}

// Its socket is not watched again until the connection is handed on or answered: octets that follow the head would
// keep it readable.
void HeadHold::Settle(HeldConnection& held) {
  held.isComplete = true;
  if (held.watch) held.watch->Pause();
  settled_.splice(settled_.end(), held_, held.place);
}

// Each is watched again once it has been looked at.
void HeadHold::TakeWaitingTurns() {
  while (looksLeft_ > 0 && !turns_.empty()) {
    HeldConnection& held = *turns_.front();
    held.LeaveTurns();
    held.watch->Resume();
    --looksLeft_;
    Look(held);
  }
}

// Takes what has come of the head, but for the line breaks at its end (see `HeldHead`), and never the last octet in
// the socket: a read that empties a socket whose last segment was small has the kernel acknowledge at once, which
// costs many times the read, and a head that comes an octet at a time would pay it for each octet.
void HeadHold::ReadHead(HeldConnection& held) {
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
  if (!held.isComplete) held.isComplete = !held.SetLowWater(held.keptInSocket + held.head.Untaken() + 1);
}

// A few in each pass, in the order in which they settled or their time ran out: thousands can end together.
void HeadHold::Release() {
  int closes = 0;
  for (int releases = 0; !settled_.empty() && releases < kMostReleasesInOnePass;) {
    const auto held = settled_.begin();
    if (held->failed) {
      if (closes == kMostClosesInOnePass) break;
      ++closes;
    } else if (++releases; held->SetLowWater(1) && !Hand(held)) {
      continue;
    }
    settled_.erase(held);
  }
  // The first held has the first deadline.
  for (const auto now = clock_(); closes < kMostClosesInOnePass && HasExpired(now); ++closes) {
    held_.front().LeaveTurns();
    held_.pop_front();
  }
}

bool HeadHold::HasExpired(std::chrono::steady_clock::time_point now) const {
  return !held_.empty() && now >= held_.front().deadline;
}

bool HeadHold::HasPendingWork() const { return !turns_.empty() || !settled_.empty() || HasExpired(clock_()); }

bool HeadHold::Hand(std::list<HeldConnection>::iterator place) {
  HeldConnection& held = *place;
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
    if (tlsOnPlainPort_ && taken.empty() && recv(held.socket.Get(), first, sizeof first, MSG_PEEK) == sizeof first &&
        std::string_view(first, sizeof first) == "\x16\x03") {
      tlsOnPlainPort_(held.peer);
    }
    HandOn(held, taken);
    return true;
  }

  const LwsContext::HeadVerdict verdict = screen_(std::string_view(head).substr(0, headLength), held.peer);
  if (!verdict.answer.empty()) {
    drain_.Answer(settled_, place, verdict.answer);
    return false;
  }
  // The library reads what the screen put in place of the octets that it replaced, then the rest that was taken,
  // and then the socket.
  size_t inSocket = 0;
  const std::string readFirst = held.head.ReadFirst(verdict.replaced, verdict.replacement, inSocket);
  if (inSocket > 0 && recv(held.socket.Get(), head.data(), inSocket, 0) != static_cast<ssize_t>(inSocket)) return true;
  HandOn(held, readFirst);
  return true;
}

void HeadHold::HandOn(HeldConnection& held, const std::string& readFirst) {
  held.watch.reset();  // The library watches the descriptor once this watch has let go of it.
  adopt_(std::move(held.socket), readFirst);
}

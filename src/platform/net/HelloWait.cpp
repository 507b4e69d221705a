/*
 * Keeps accepted TLS connections until the client's first record is whole in the socket, without
 * taking an octet of it. A connection starts in `coming_`, where its low water lets the loop sleep
 * until enough has arrived; `OnReadable` moves it to `come_`, from which `TakeFirstCome` hands it
 * on. Moving between the lists is by splice, so the iterator that the watch's callback holds stays
 * good. Those still in `coming_` at their deadline are closed by `CloseLate`.
 */
#include "platform/net/HelloWait.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <utility>

#include "platform/net/EventLoop.h"

namespace {

// Counts both lists together, so connections that have come but are not yet handed on take up room
// too.
constexpr size_t kMostWaiting = 4096;
// Each close costs the relay some microseconds.
constexpr int kMostClosesInOnePass = 32;

// A TLS record (RFC 8446, section 5.1) begins with its type, its version and its 16-bit length; none is longer than
// 2^14 octets and an expansion of 256.
constexpr size_t kRecordHeaderOctets = 5;
constexpr uint8_t kHandshakeRecord = 0x16;
constexpr size_t kLongestRecord = kRecordHeaderOctets + (16U << 10) + 256;

bool IsTransient(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// The kernel then reports the socket readable only once this many octets wait, so a record that
// trickles in does not wake the loop for each piece.
bool SetReceiveLowWater(int descriptor, size_t octets) {
  const int value = static_cast<int>(octets);
  return setsockopt(descriptor, SOL_SOCKET, SO_RCVLOWAT, &value, sizeof value) == 0;
}

}  // namespace

struct HelloWait::Coming {
  Descriptor socket;
  std::string peer;
  std::chrono::steady_clock::time_point deadline;
  std::unique_ptr<ReadWatch> watch;
  size_t lowWater = 1;
};

HelloWait::HelloWait(EventLoop& loop, Clock clock, std::chrono::steady_clock::duration limit)
    : loop_(loop), clock_(std::move(clock)), limit_(limit) {}

HelloWait::~HelloWait() = default;

// An ended socket reads as readable whatever its low water.
bool HelloWait::HasCome(int descriptor, size_t& needed) {
  // Peeked, not read: the library must still find the whole record in the socket.
  uint8_t header[kRecordHeaderOctets];
  const ssize_t size = recv(descriptor, header, sizeof header, MSG_PEEK | MSG_DONTWAIT);
  if (size <= 0) return size == 0 || !IsTransient(errno);
  if (header[0] != kHandshakeRecord) return true;
  // With fewer than five octets the length is not known yet, so the header alone is asked for. A
  // header whose last two octets are 0x02 and 0x00 gives 5 + 512 = 517.
  needed = static_cast<size_t>(size) < sizeof header ? sizeof header
                                                     : sizeof header + (size_t{header[3]} << 8 | size_t{header[4]});
  int waiting = 0;
  if (needed > kLongestRecord || ioctl(descriptor, FIONREAD, &waiting) != 0) return true;
  if (static_cast<size_t>(waiting) >= needed) return true;
  // The record is short, but a peer that has closed its side will send no more of it, so waiting
  // on would be pointless.
  pollfd ended{descriptor, POLLRDHUP, 0};
  return poll(&ended, 1, 0) != 0;
}

bool HelloWait::HasRoom() const { return coming_.size() + come_.size() < kMostWaiting; }

void HelloWait::Wait(Descriptor socket, std::string peer, size_t needed) {
  Coming& coming = coming_.emplace_back();
  const auto place = std::prev(coming_.end());
  coming.socket = std::move(socket);
  coming.peer = std::move(peer);
  coming.deadline = clock_() + limit_;
  coming.lowWater = SetReceiveLowWater(coming.socket.Get(), needed) ? needed : 1;
  coming.watch = std::make_unique<ReadWatch>(loop_, coming.socket.Get(), [this, place] { OnReadable(place); });
  // Without an active watch nothing would ever report the record, so the connection counts as come
  // at once.
  if (!coming.watch->IsActive()) come_.splice(come_.end(), coming_, place);
}

void HelloWait::OnReadable(std::list<Coming>::iterator place) {
  size_t octets = 1;
  if (!HasCome(place->socket.Get(), octets)) {
    // Typically raised from the header's five octets to the record's full length once the header
    // can be read.
    if (octets != place->lowWater && SetReceiveLowWater(place->socket.Get(), octets)) place->lowWater = octets;
    return;
  }
  // The record stays in the socket, which would go on reading as readable and wake the loop until
  // the library takes it.
  place->watch->Pause();
  come_.splice(come_.end(), coming_, place);
}

void HelloWait::CloseLate() {
  const auto now = clock_();
  // Every deadline is the same limit after its arrival, so the front is always the next due and
  // the search can end there.
  for (int closes = 0; closes < kMostClosesInOnePass && !coming_.empty() && now >= coming_.front().deadline; ++closes) {
    coming_.pop_front();
  }
}

bool HelloWait::HasLate() const { return !coming_.empty() && clock_() >= coming_.front().deadline; }

HelloWait::Come HelloWait::TakeFirstCome() {
  Coming& first = come_.front();
  first.watch.reset();  // The library watches the descriptor once this watch has let go of it.
  // The library expects to be woken by any octet; with the old low water, a later and shorter
  // message would go unnoticed.
  if (first.lowWater != 1) SetReceiveLowWater(first.socket.Get(), 1);
  Come come{std::move(first.socket), std::move(first.peer), first.deadline};
  come_.pop_front();
  return come;
}

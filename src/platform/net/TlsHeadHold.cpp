#include "platform/net/TlsHeadHold.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/net/HeadEnd.h"
#include "platform/net/SslReadHook.h"

namespace {

constexpr int kEndOfSession = 0;

}  // namespace

TlsHeadHold::TlsHeadHold(SSL* tls, const LwsContext::HeadScreen& screen, std::string peer, Clock::time_point deadline,
                         TlsHeadsWaiting& waiting)
    : tls_(tls),
      screen_(screen),
      peer_(std::move(peer)),
      deadline_(deadline),
      waiting_(&waiting),
      listener_(waiting),
      list_(&waiting.handshaking) {
  place_ = list_->insert(list_->end(), this);
}

TlsHeadHold::~TlsHeadHold() { StopWaiting(); }

void TlsHeadHold::Attach(SSL* tls, const LwsContext::HeadScreen& screen, std::string peer, Clock::time_point deadline,
                         TlsHeadsWaiting& waiting) {
  if (!tls) return;
  TlsKeyUpdates::Watch(tls, peer, waiting.tooManyKeyUpdates, waiting.clock);
  if (!SslReadHook::ReaderOf(tls)) {
    SslReadHook::ReadThrough(tls, new TlsHeadHold(tls, screen, std::move(peer), deadline, waiting));
  }
}

void TlsHeadHold::StopWaiting() {
  if (waiting_) list_->erase(place_);
  waiting_ = nullptr;
}

void TlsHeadHold::WaitForHead() {
  if (!waiting_ || list_ == &waiting_->sessions) return;
  waiting_->sessions.splice(waiting_->sessions.end(), waiting_->handshaking, place_);
  list_ = &waiting_->sessions;
}

void TlsHeadHold::Expire() {
  StopWaiting();
  shutdown(SSL_get_fd(tls_), SHUT_RDWR);
}

int TlsHeadHold::Read(SSL* tls, void* buffer, int capacity) {
  // The library reads only once the handshake has finished.
  if (waiting_) waiting_->readsPassTheHold = true;
  WaitForHead();
  if (state_ == State::gathering) {
    if (const int read = Gather(tls); state_ == State::gathering) return read;
  }
  return state_ == State::answered ? kEndOfSession : Serve(tls, buffer, capacity);
}

// Reads no further than the longest head, so that what follows waits in the session as it would for the library; and
// a few records a pass (see `TlsHeadsWaiting`). A record that the session has in hand is read whatever the pass has
// left: no poll would show it.
int TlsHeadHold::Gather(SSL* tls) {
  for (int records = 0; octets_.size() < LwsContext::kMostHeadOctets; ++records) {
    if ((records == TlsHeadsWaiting::kMostRecordsOfOneHead || listener_.recordsLeft <= 0) && !SSL_has_pending(tls)) {
      listener_.leavesRecordsBehind = true;
      return SslReadHook::ReadLater(tls);
    }
    --listener_.recordsLeft;
    char chunk[LwsContext::kMostHeadOctets];
    const int read = SslReadHook::OpenSslRead()(tls, chunk, LwsContext::kMostHeadOctets - octets_.size());
    // Nothing more for now, and the library waits for the socket; or the session ended, which it sees for itself.
    if (read <= 0) return read;
    octets_.append(chunk, read);
    // What cannot begin a request the library refuses as it always has. A head ends only with a line feed.
    if (!HeadEnd::CanBeginRequest(octets_)) break;
    if (std::memchr(chunk, '\n', read) && HeadEnd::Find(octets_) != std::string::npos) break;
  }
  Settle(tls);
  return kEndOfSession;
}

void TlsHeadHold::Settle(SSL* tls) {
  StopWaiting();
  state_ = State::serving;
  if (!HeadEnd::CanBeginRequest(octets_)) return;
  const size_t headLength = std::min(HeadEnd::Find(octets_), octets_.size());
  LwsContext::HeadVerdict verdict = screen_(std::string_view(octets_).substr(0, headLength), peer_);
  if (verdict.answer.empty()) {
    octets_.replace(0, verdict.replaced, verdict.replacement);
    return;
  }
  // The answer is small, and the session's send buffer still empty: it leaves at once, and the session ends.
  state_ = State::answered;
  octets_.clear();
  SSL_write(tls, verdict.answer.data(), static_cast<int>(verdict.answer.size()));
  SSL_shutdown(tls);
  // The library closes its descriptor once the session has ended; the socket stays open while this one does.
  if (Descriptor socket(dup(SSL_get_fd(tls))); socket.Get() >= 0) listener_.answered.push_back(std::move(socket));
}

// What the session has read since comes behind the head, up to what the library asked for.
int TlsHeadHold::Serve(SSL* tls, void* buffer, int capacity) {
  const size_t given = std::min(octets_.size(), static_cast<size_t>(capacity));
  std::memcpy(buffer, octets_.data(), given);
  octets_.erase(0, given);
  if (!octets_.empty()) return static_cast<int>(given);
  // Done: the session reads past the hold from now on.
  SslReadHook::StopReadingThrough(tls);  // deletes this
  const int more = static_cast<int>(given) < capacity
                       ? SslReadHook::OpenSslRead()(tls, static_cast<char*>(buffer) + given, capacity - given)
                       : 0;
  return static_cast<int>(given) + std::max(more, 0);
}

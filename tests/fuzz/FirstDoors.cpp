// The doors that a peer reaches before the library reads a byte: the screen of request heads with the one rule that
// ends a head, the hold that keeps a TLS session's head from the library until it has come, and the check of the
// WebSocket frames behind an upgrade. Whatever pieces the octets come in, each door must judge them as it judges them
// whole, and hand the library the same octets.
//
// The first octet chooses the door: bit 0 the listener (clear: the web server's, whose screen ignores an offered
// upgrade; set: the BACnet/SC port's, which takes it and checks the frames behind it), bit 1 a TLS session, bit 2 a
// hub's unmasked frames in place of a device's. The rest is what the peer sends.

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "hub/http/HeadScreen.h"
#include "hub/sc_transport/ClientFrameCheck.h"
#include "platform/net/HeadEnd.h"
#include "platform/net/HeldHead.h"
#include "platform/net/LwsContext.h"
#include "platform/net/TlsHeadHold.h"

namespace {

using FuzzInput::Require;
using Pieces = std::vector<std::string_view>;

constexpr size_t kNoEnd = std::string_view::npos;

// No door looks further than the longest head before it hands the rest on.
constexpr size_t kLongestInput = LwsContext::kMostHeadOctets + 512;
// Each TLS session that a head refused costs a handshake: such inputs are cut in two at this many places, spread
// over them, besides those around the end of the head.
constexpr size_t kTlsCuts = 64;

// Whole, one octet at a time, and in two at every octet; or, `sparing` handshakes, at some of them.
std::vector<Pieces> Cuts(std::string_view octets, bool sparing = false) {
  std::vector<Pieces> cuts{{octets}};
  const size_t headEnd = std::min(HeadEnd::Find(octets), octets.size());
  for (size_t at = 1; at < octets.size(); ++at) {
    const bool nearEnd = at + 4 >= headEnd && at <= headEnd + 4;
    if (!sparing || nearEnd || at % (octets.size() / kTlsCuts + 1) == 0) {
      cuts.push_back({octets.substr(0, at), octets.substr(at)});
    }
  }
  Pieces single;
  for (size_t at = 0; at < octets.size(); ++at) single.push_back(octets.substr(at, 1));
  if (single.size() > 1) cuts.push_back(std::move(single));
  return cuts;
}

// As the listeners screen a head.
LwsContext::HeadVerdict Screen(std::string_view head, QVRSc::OfferedUpgrade upgrade) {
  QVRSc::HeadScreening screening = QVRSc::ScreenRequestHead(head, upgrade);
  return QVRSc::VerdictOf(std::move(screening));
}

// What the peer is answered, or else what the library reads.
struct Outcome {
  std::string answer;
  std::string library;
  bool operator==(const Outcome&) const = default;
};

// A connection without TLS as the listener holds it: each time the socket reads as readable (more has come than
// the line breaks left there), the hold takes what has come of the head; once it has ended (or cannot begin a
// request, or fills what is held) the screen judges it, and the library is given what the screen put in place of
// the octets that it replaced and the rest that was taken, and then reads the socket. What it is given in front of
// the socket never holds the end of a head: given a POST's whole head so, the library spins for ever.
Outcome HoldPlain(const Pieces& pieces, QVRSc::OfferedUpgrade upgrade) {
  HeldHead held(LwsContext::kMostHeadOctets);
  std::string socket;
  for (std::string_view piece : pieces) {
    socket.append(piece);
    if (held.GetState() != HeldHead::State::coming || socket.size() <= held.Untaken()) continue;
    const size_t taken = held.Take(std::string_view(socket).substr(0, held.Room()));
    Require(taken <= socket.size() && held.Taken().ends_with(socket.substr(0, taken)));
    socket.erase(0, taken);
  }
  // The peer stopped sending before its head ended: it is closed, and the library is given nothing.
  if (held.GetState() == HeldHead::State::coming || held.GetState() == HeldHead::State::stopped) return {};
  if (held.GetState() == HeldHead::State::notARequest) {
    Require(held.Taken().empty());
    return {"", socket};
  }
  const std::string head = held.Taken() + socket.substr(0, held.Untaken());
  const size_t headLength = HeadEnd::Find(head);
  Require(headLength != kNoEnd || head.size() == LwsContext::kMostHeadOctets);
  const LwsContext::HeadVerdict verdict = Screen(std::string_view(head).substr(0, headLength), upgrade);
  if (!verdict.answer.empty()) return {verdict.answer, ""};
  size_t inSocket = 0;
  const std::string readFirst = held.ReadFirst(verdict.replaced, verdict.replacement, inSocket);
  Require(inSocket <= held.Untaken() && HeadEnd::Find(readFirst) == kNoEnd);
  return {"", readFirst + socket.substr(inSocket)};
}

// TLS in memory: one context for each end, and sessions that the hold is attached to.
class TlsPair {
 public:
  TlsPair() {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    X509* certificate = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    X509_set_issuer_name(certificate, X509_get_subject_name(certificate));
    X509_sign(certificate, key, nullptr);
    server_ = SSL_CTX_new(TLS_server_method());
    client_ = SSL_CTX_new(TLS_client_method());
    if (!key || !server_ || !client_ || SSL_CTX_use_certificate(server_, certificate) != 1 ||
        SSL_CTX_use_PrivateKey(server_, key) != 1) {
      std::abort();
    }
    for (SSL_CTX* context : {server_, client_}) {
      SSL_CTX_set_min_proto_version(context, TLS1_3_VERSION);
      SSL_CTX_set1_groups_list(context, "X25519");
    }
    SSL_CTX_set_num_tickets(server_, 0);
    X509_free(certificate);
    EVP_PKEY_free(key);
  }

  struct Session {
    SSL* server = nullptr;
    SSL* client = nullptr;
    bool ended = false;
    ~Session() {
      SSL_free(server);
      SSL_free(client);
    }
  };

  std::unique_ptr<Session> Open() const {
    auto session = std::make_unique<Session>();
    session->server = SSL_new(server_);
    session->client = SSL_new(client_);
    BIO* toServer = BIO_new(BIO_s_mem());
    BIO* toClient = BIO_new(BIO_s_mem());
    BIO_set_mem_eof_return(toServer, -1);
    BIO_set_mem_eof_return(toClient, -1);
    BIO_up_ref(toServer);
    BIO_up_ref(toClient);
    SSL_set_bio(session->server, toServer, toClient);
    SSL_set_bio(session->client, toClient, toServer);
    SSL_set_accept_state(session->server);
    SSL_set_connect_state(session->client);
    for (int round = 0; round < 10; ++round) {
      const bool clientDone = SSL_do_handshake(session->client) == 1;
      if (SSL_do_handshake(session->server) == 1 && clientDone) return session;
    }
    std::abort();
  }

 private:
  SSL_CTX* server_;
  SSL_CTX* client_;
};

const LwsContext::HeadScreen& ScreenOf(QVRSc::OfferedUpgrade upgrade) {
  static const LwsContext::HeadScreen ignoring = [](std::string_view head, const std::string&) {
    return Screen(head, QVRSc::OfferedUpgrade::ignored);
  };
  static const LwsContext::HeadScreen taking = [](std::string_view head, const std::string&) {
    return Screen(head, QVRSc::OfferedUpgrade::taken);
  };
  return upgrade == QVRSc::OfferedUpgrade::taken ? taking : ignoring;
}

// Reads as the library does, through the program's SSL_read, until nothing more has come.
void ReadAsTheLibrary(TlsPair::Session& session, std::string& library) {
  char buffer[4096];
  for (int read; !session.ended && (read = SSL_read(session.server, buffer, sizeof buffer)) != 0;) {
    if (read < 0) return;
    library.append(buffer, read);
  }
  session.ended = true;
}

// A TLS session whose records are the pieces: the hold keeps the head from the library, and the screen's answer
// goes to the peer. A session that the hold handed on serves the next input too.
Outcome HoldTls(const Pieces& pieces, QVRSc::OfferedUpgrade upgrade) {
  static const TlsPair pair;
  static std::unique_ptr<TlsPair::Session> session;
  static TlsHeadsWaiting waiting;
  if (!session || session->ended) session = pair.Open();
  TlsHeadHold::Attach(session->server, ScreenOf(upgrade), "peer", TlsHeadHold::Clock::now() + std::chrono::hours(1),
                      waiting);
  Outcome outcome;
  for (std::string_view piece : pieces) {
    Require(SSL_write(session->client, piece.data(), static_cast<int>(piece.size())) == static_cast<int>(piece.size()));
    // The hold reads a few records a pass; the passes that follow read the rest.
    do {
      waiting.NewPass();
      ReadAsTheLibrary(*session, outcome.library);
    } while (waiting.leavesRecordsBehind && !session->ended);
  }
  // The library gets no more once the answer has gone.
  if (session->ended) {
    char buffer[4096];
    for (int read; (read = SSL_read(session->client, buffer, sizeof buffer)) > 0;) outcome.answer.append(buffer, read);
    outcome.library.clear();
  }
  // A hold that is still waiting for the head's end is not judged: its peer would have been closed.
  if (TlsHeadHold::Of(session->server)) session.reset();
  waiting.answered.clear();
  return outcome;
}

// What the frame check lets the library read, the first fault, and the first close code that it hid.
struct Checked {
  std::string library;
  const char* fault = nullptr;
  uint16_t hiddenCode = 0;
};

Checked Check(const Pieces& pieces, ClientFrameCheck::Sender sender) {
  ClientFrameCheck check(sender);
  // A device's frames are checked once the WebSocket is up; a hub's never are, but their close codes are hidden.
  if (sender == ClientFrameCheck::Sender::device) check.Arm(nullptr, nullptr);
  Checked checked;
  for (std::string_view piece : pieces) {
    std::string octets(piece);
    const size_t taken = check.Take({reinterpret_cast<uint8_t*>(octets.data()), octets.size()});
    Require(taken <= octets.size());
    checked.library.append(octets, 0, taken);
    if (const uint16_t code = check.TakeHiddenCloseCode(); checked.hiddenCode == 0) checked.hiddenCode = code;
  }
  checked.fault = check.Fault();
  return checked;
}

bool SameText(const char* one, const char* other) {
  return one == other || (one && other && std::strcmp(one, other) == 0);
}

// The library reads the head that the screen let through up to where the check and the screen see it end.
void RequireOneHeadEnd(std::string_view library) {
  const size_t end = HeadEnd::Find(library);
  if (end == kNoEnd) return;
  Require(HeadEnd::EmptyLinesBefore(library) == 0);
  HeadEnd whole;
  Require(whole.Take(library) == end && whole.HasEnded());
  for (size_t at = 1; at < end; ++at) {
    HeadEnd split;
    const size_t first = split.Take(library.substr(0, at));
    Require(first == at && !split.HasEnded());
    Require(split.Take(library.substr(at)) == end - at && split.HasEnded());
  }
}

// A fault found in a later read than the first octet of its frame's header lets those octets through; nothing of
// the frame after them, and nothing at all of any frame behind it.
void RequireSameCheck(const Checked& whole, const Checked& split, std::string_view octets) {
  Require(SameText(whole.fault, split.fault));
  Require(whole.hiddenCode == split.hiddenCode);
  if (split.library == whole.library) return;
  Require(whole.fault && split.library.starts_with(whole.library));
  const std::string_view extra = std::string_view(split.library).substr(whole.library.size());
  Require(extra.size() < 14 && octets.substr(whole.library.size(), extra.size()) == extra);
}

void CheckFrames(std::string_view library, ClientFrameCheck::Sender sender) {
  const std::vector<Pieces> cuts = Cuts(library);
  const Checked whole = Check(cuts.front(), sender);
  for (size_t cut = 1; cut < cuts.size(); ++cut) RequireSameCheck(whole, Check(cuts[cut], sender), library);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t door = data[0];
  const std::string_view octets(reinterpret_cast<const char*>(data + 1), std::min(size - 1, kLongestInput));
  const auto upgrade = (door & 1) != 0 ? QVRSc::OfferedUpgrade::taken : QVRSc::OfferedUpgrade::ignored;
  const bool overTls = (door & 2) != 0;
  const auto sender = (door & 4) != 0 ? ClientFrameCheck::Sender::hub : ClientFrameCheck::Sender::device;

  const std::vector<Pieces> cuts = Cuts(octets, overTls);
  const auto hold = [&](const Pieces& pieces) {
    return overTls ? HoldTls(pieces, upgrade) : HoldPlain(pieces, upgrade);
  };
  const Outcome whole = hold(cuts.front());
  for (size_t cut = 1; cut < cuts.size(); ++cut) Require(hold(cuts[cut]) == whole);

  if (!whole.answer.empty() || HeadEnd::Find(whole.library) == kNoEnd) return 0;
  RequireOneHeadEnd(whole.library);
  if (upgrade == QVRSc::OfferedUpgrade::taken) CheckFrames(whole.library, sender);
  return 0;
}

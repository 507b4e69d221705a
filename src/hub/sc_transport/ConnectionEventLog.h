#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The newest 100 things that happened to BACnet/SC connections in this process. Safe to use from any thread.

struct ScConnectionEvent {
  uint64_t sequence = 0;  ///< 1 for the first event of a run.
  std::string time;       ///< "2026-12-01T23:07:12Z"
  std::string kind;       ///< One of `ScEventKind`.
  std::string address;
  std::string subject;
  std::string issuer;
  std::string detail;
  std::string cause;  ///< What went wrong, in the operator's words; empty where the kind and detail say it.
  std::string fix;    ///< What to do about it; may be empty.
};

namespace ScEventKind {
inline constexpr char kTcp[] = "tcp";
inline constexpr char kBusy[] = "busy";
inline constexpr char kRateLimited[] = "rate-limited";
inline constexpr char kSubprotocol[] = "subprotocol";
inline constexpr char kHeadRefused[] = "head-refused";  ///< The upgrade request was answered with a 4xx or 5xx.
inline constexpr char kTlsRefused[] = "tls-refused";
inline constexpr char kTlsFailed[] = "tls-failed";  ///< The handshake ended before a certificate was checked.
inline constexpr char kConnected[] = "connected";
inline constexpr char kAccepted[] = "accepted";
inline constexpr char kRefused[] = "refused";
inline constexpr char kDisconnected[] = "disconnected";
inline constexpr char kConnector[] = "connector";
inline constexpr char kTrustChanged[] =
    "trust-changed";  ///< An install dropped issuers that devices' certificates use.
}  // namespace ScEventKind

void RecordConnectionEvent(std::string kind, std::string address, std::string subject, std::string issuer,
                           std::string detail, std::string cause = {}, std::string fix = {});

/// The kept events whose sequence number is above `cursor`, oldest first.
std::vector<ScConnectionEvent> ConnectionEventsSince(uint64_t cursor);

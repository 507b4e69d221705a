#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// The transport's counters since start, and how many connections it holds now.
struct ScTransportStats {
  uint64_t connects = 0;
  uint64_t disconnects = 0;
  uint64_t rateLimited = 0;
  uint64_t framesReceived = 0;
  uint64_t octetsReceived = 0;
  uint64_t framesSent = 0;
  uint64_t octetsSent = 0;
  uint64_t transmitQueueOverflows = 0;  ///< Connections closed for taking nothing of what waited for them.
  uint64_t broadcastsDropped = 0;       ///< Left out for devices that read more slowly than they were sent.
  uint64_t unicastsDropped = 0;
  uint64_t connectRequestsRefused = 0;
  uint64_t acceptedPeers = 0;    ///< Connections that were sent a Connect-Accept.
  uint64_t openConnections = 0;  ///< All of the listener's WebSockets, accepted or not.
};

/// One of the listener's WebSockets, as operators see it.
struct ScPeerInfo {
  std::string name;     ///< The connection string by which the stack knows it.
  std::string address;  ///< With the port.
  std::string certificateSubject;
  std::string certificateCommonName;
  /// Whose trust it depends on, in DER: an install that drops this issuer drops the device.
  std::string certificateIssuerName;
  std::string vmac;  ///< Empty, like the UUID, until a Connect-Request was seen.
  std::string uuid;
  bool accepted = false;
  std::chrono::system_clock::time_point connectedAt;
  /// Left out of what it was sent, since it read more slowly than it was sent.
  uint64_t broadcastsDropped = 0;
  uint64_t unicastsDropped = 0;

  bool operator==(const ScPeerInfo&) const = default;
};

/// The listener's WebSockets at one moment, in the order in which they were opened. Shared, never changed: a list
/// that thousands of devices make is copied only when one of them comes, goes or is accepted.
using ScPeerList = std::shared_ptr<const std::vector<ScPeerInfo>>;

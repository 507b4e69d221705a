#pragma once

#include <vector>

#include "stack/datalink/sc/ConnectionRecords.h"

namespace QVRBACnetStack {

struct SCFailedConnection {
  uint64_t time = 0;          // UTC
  std::string peerHost = {};  // a name; empty for a connection that was accepted
  uint16_t peerPort = 0;
  std::optional<BACnetSCVmac> peerVmac = {};
  std::optional<BACnetSCUuid> peerUuid = {};
  SCConnectionError error;
  // Names the peer; empty when nothing does.
  std::string key = {};
};

// The connection attempts that failed last, ours and our peers', for SC_Failed_Connection_Requests. It keeps only the
// newest of each peer, so that one device that keeps retrying cannot push the others out.
class FailedConnectionLog {
 public:
  static constexpr size_t kCapacity = 10;

  // Of `hub`, a VMAC or UUID that is all zero counts as unknown.
  void RecordFailedHubConnection(std::string_view uri, const SCNodeDescription& hub, SCConnectionError error,
                                 uint64_t now);
  // `peer` is nothing when its Connect-Request could not be read.
  void RecordFailedAcceptedConnection(std::string_view connectionString, const std::optional<SCNodeDescription>& peer,
                                      SCConnectionError error, uint64_t now);
  void ClearFailedConnectionRequests();
  // Oldest first.
  const std::vector<SCFailedConnection>& GetFailedConnectionRequests() const { return records_; }
  // Moves with every change.
  uint64_t GetRevision() const { return revision_; }

 private:
  void AddFailedConnectionRequest(SCFailedConnection record);

  std::vector<SCFailedConnection> records_;
  uint64_t revision_ = 0;
};

}  // namespace QVRBACnetStack

#pragma once

#include "stack/types/sc/BACnetSCConnectionStatus.h"

namespace QVRBACnetStack {

// The status of the hub connector's connection to its primary or its failover hub.
class BACnetSCHubConnection : public Constructed<BACnetSCHubConnection, BACnetSCConnectionStatus> {
 public:
  static const Schema kSchema;

  BACnetSCHubConnection() { BACnetSCHubConnection::Reset(); }
  // Details that memory cannot hold leave the copy reset and invalid.
  BACnetSCHubConnection(const BACnetSCHubConnection& other) : Constructed() { *this = other; }
  BACnetSCHubConnection& operator=(const BACnetSCHubConnection& other);
  BACnetSCHubConnection(BACnetSCHubConnection&&) = default;
  BACnetSCHubConnection& operator=(BACnetSCHubConnection&&) = default;
  // Valid: not connected, at unspecified times.
  void Reset() override;

  // A state without an error also forgets the earlier error. Each setter leaves the value valid.
  bool SetConnectionState(SCConnectionState state);
  bool SetError(ErrorClass errorClass, ErrorCode errorCode);
  // A text of more than 255 octets is refused with a line.
  bool SetErrorDetails(std::string_view details);

 private:
  bool CheckError(FieldReader&) { return DropMisplacedError("12.56.88"); }
};

}  // namespace QVRBACnetStack

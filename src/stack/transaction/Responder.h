#pragma once

#include <memory>
#include <optional>

#include "stack/network/BACnetNetworkParameters.h"
#include "stack/network/BACnetPacket.h"

namespace QVRBACnetStack {

class BACnetDataLink;
class BACnetDBDevice;

// A local device that answers through one data link: all that a transaction needs of the layers around it.
// The application layer defines these operations.
class Responder {
 public:
  Responder(BACnetDBDevice& device, BACnetDataLink& link) : device_(&device), link_(&link) {}

  uint32_t GetDeviceInstance() const;
  // The answer comes back to the state machine before this returns.
  void Execute(BACnetPacket& request, BACnetNetworkParameters& parameters, BACnetPacket& outgoing) const;
  bool Send(BACnetNetworkParameters& parameters, BACnetPacket& packet) const;
  static std::unique_ptr<BACnetPDU> CreateErrorPDU(const BACnetStackErrorContainer& error, ConfirmedService service,
                                                   uint8_t invokeId);

  // The device's properties. Times are in milliseconds.

  std::optional<uint32_t> GetApduTimeout() const;
  uint32_t GetApduSegmentTimeout() const;
  std::optional<uint32_t> GetNumberOfApduRetries() const;
  // Towards the requester; 0 when it cannot be told.
  size_t GetMaxAPDULength(const BACnetNetworkParameters& request) const;
  bool CanReceiveSegments() const;
  bool CanTransmitSegments() const;
  uint32_t GetMaxSegmentsAccepted() const;
  // 0 for any number.
  uint32_t GetMaxSegmentsToTransmit() const;
  uint8_t GetMaxReceiveWindowSize() const;
  uint8_t GetProposedWindowSize() const;

 private:
  BACnetDBDevice* device_;
  BACnetDataLink* link_;
};

}  // namespace QVRBACnetStack

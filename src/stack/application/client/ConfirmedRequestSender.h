#pragma once

#include <memory>

#include "stack/application/client/ClientRequest.h"
#include "stack/network/BACnetNetworkParameters.h"

namespace QVRBACnetStack {

class BACnetConfirmedRequestPDU;
class BACnetConfirmedServiceRequest;
class BACnetInterface;
class BACnetPacket;

// Takes one addressed request to its data link: gives it a header, and sends it whole or starts its segments. From
// there on the table of sent requests follows it (clause 5.4.4).
class ConfirmedRequestSender {
 public:
  // `parameters` address `peer`.
  ConfirmedRequestSender(BACnetInterface& stack, BACnetDBDevice& device, const PeerFields& peer,
                         BACnetNetworkParameters& parameters)
      : stack_(stack), device_(device), peer_(peer), parameters_(parameters) {}

  SentRequest Send(std::unique_ptr<BACnetConfirmedServiceRequest> request, std::optional<uint8_t> peerMaxSegments);

 private:
  std::unique_ptr<BACnetConfirmedRequestPDU> BuildPdu(std::unique_ptr<BACnetConfirmedServiceRequest> request);
  void OfferSegmentedResponse(BACnetConfirmedRequestPDU& pdu, uint32_t acceptedLength) const;
  bool MaySegment(const BACnetConfirmedRequestPDU& pdu, uint16_t maxApduLength,
                  std::optional<uint8_t> peerMaxSegments) const;
  bool SendConfirmedSegmented(std::unique_ptr<BACnetPacket> packet);
  bool Transmit(BACnetPacket& packet);
  BACnetStackNetworkKey GetRecipient() const;

  BACnetInterface& stack_;
  BACnetDBDevice& device_;
  const PeerFields& peer_;
  BACnetNetworkParameters& parameters_;
};

}  // namespace QVRBACnetStack

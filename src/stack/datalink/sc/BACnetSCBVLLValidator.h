#pragma once

#include "stack/datalink/sc/ConnectionRecords.h"
#include "stack/datalink/sc/messages/Messages.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

class BACnetDataLinkSC;
class BACnetNPDU;

// What a NAK says. Its error class is communication.
struct SCRefusal {
  ErrorCode code;
  const char* details;
  uint8_t headerMarker = 0;  // of the option that is to blame
};

// How the receivers judge a message, and answer one that they refuse (Annex AB.3.1). Each role applies the tests in an
// order of its own. A broadcast or a response is never answered with a NAK.
namespace BACnetSCBVLLValidator {

inline constexpr SCRefusal kReservedControlFlags{ErrorCode::parameterOutOfRange,
                                                 "Reserved control flags shall be zero"};
inline constexpr SCRefusal kForbiddenVirtualAddress{
    ErrorCode::parameterOutOfRange, "Originating/Destination Virtual Address shall be absent for this function"};
inline constexpr SCRefusal kDataOptionsNotAllowed{ErrorCode::parameterOutOfRange,
                                                  "Data Options shall be absent for this function"};
inline constexpr SCRefusal kTrailingData{ErrorCode::unexpectedData, "Unexpected trailing data"};
inline constexpr SCRefusal kNoDirectConnections{ErrorCode::optionalFunctionalityNotSupported,
                                                "Direct connections are not accepted by this node"};

bool IsBroadcast(const BACnetSCBVLL& message);
bool IsBroadcastOrResponse(const BACnetSCBVLL& message);
bool HasReservedControlFlags(const BACnetSCBVLL& message);
bool CarriesForbiddenVirtualAddress(const BACnetSCBVLL& message);
bool HasDataOptionsNotAllowed(const BACnetSCBVLL& message);
// Nothing when they are accepted.
std::optional<SCRefusal> CheckDestinationOptions(const BACnetSCBVLL& message, bool allowConnectRequestWithoutHello);
// The first data option that is marked Must Understand and of a type that this node does not know, as the NAK that
// refuses it; nothing when there is none. For the node that the NPDU is for to judge.
std::optional<SCRefusal> CheckDataOptions(const BACnetSCBVLL& message);
// Why a frame did not decode, given what its decoding recorded.
SCRefusal ClassifyDecodeFailure(const BvlcHeader& header, size_t frameLength, const BACnetStackErrorContainer& error);

// Nothing when memory runs out.
std::optional<BACnetSCBVLCResult> MakeNak(BvlcFunction function, const SCRefusal& refusal);
// Addresses the NAK to the node that originated the refused message, if that named one. False when the address is
// refused, which its setter has told; the NAK is then not to be sent.
bool AddressNak(BACnetSCBVLCResult& nak, const std::optional<BACnetSCVmac>& originator);
// The line for a NAK that memory ran out for, where the caller has words of its own for it, under the caller's name.
struct NakNoMemory {
  const char* text;
  LogSite site;
};
// Both also enter a refused Connect-Request in the failed-connection log. True when the frame has been dealt with.
bool SendResultNak(BACnetDataLinkSC& link, const BACnetSCBVLL& refused, const SCRefusal& refusal,
                   std::string_view connectionString, const std::optional<NakNoMemory>& noMemory = std::nullopt);
bool ClassifyAndSendDecodeFailureNAK(BACnetDataLinkSC& link, Octets frame, std::string_view connectionString,
                                     const BACnetStackErrorContainer& error);
// The NAK of a frame that did not decode, as far as its header tells; it enters nothing in the log.
bool SendResultNak(BACnetDataLinkSC& link, const BvlcHeader& refused, const SCRefusal& refusal,
                   std::string_view connectionString);

// Says why a frame is dropped without a NAK, and answers that it has been dealt with.
bool Discard(const char* notice, const LogSite& site = {});

// A peer's NAK as the fields of a log line, and as the cause of a failed connection.
LogText DescribeNak(const BACnetSCBVLCResult& nak);
SCConnectionError ErrorOfNak(const BACnetSCBVLCResult& nak, const char* detailsIfNone);

// The reply to a message that named this node as its destination names it as its origin.
void SetReplyOriginatingAddress(const BACnetDataLinkSC& link, const BACnetSCBVLL& received, BACnetSCBVLL& reply);
// Removes the identity options of a message that a peer passed on, unless its Hello says that it relays identities.
// True when there were any.
bool StripRelayedDataOptions(BACnetSCBVLL& message, const BACnetNPDU& npdu, uint8_t peerHelloCapabilities);

}  // namespace BACnetSCBVLLValidator

}  // namespace QVRBACnetStack

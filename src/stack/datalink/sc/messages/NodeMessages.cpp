/*
 * Checks, stores and codes what a node announces about itself. Decoding passes the hub status, the
 * direct-connection flag and the maximum lengths through the same setters that callers use, so
 * values from the wire meet the same limits. Each payload's length is checked once, before its
 * first field, and the shared helpers for the maximums rely on that. Setters of several fields put
 * back what they changed when a later field is refused.
 */
#include "stack/datalink/sc/messages/NodeMessages.h"

#include "stack/encoding/Failure.h"
#include "stack/encoding/OctetCursor.h"

namespace QVRBACnetStack {
namespace {

constexpr size_t kMaximumsLength = 4;
constexpr size_t kAdvertisementLength = 2 + kMaximumsLength;
// 6 + 16 + 4 = 26 octets.
constexpr size_t kConnectLength = kScVmacLength + kScUuidLength + kMaximumsLength;

}  // namespace

bool BACnetSCNodeMessage::SetMaximumBVLCLength(uint16_t length) {
  // The upper limit needs no test, since 65535 is the greatest value a uint16_t can hold.
  if (length < kLeastMaximums.bvlc) {
    return Log()
        .Named(OwnMethodName("SetMaximumBVLCLength").c_str())
        .Error("Invalid maximumBVLCLength.  Must be between %u and %u", kLeastMaximums.bvlc, kGreatestMaximums.bvlc);
  }
  maximums_.bvlc = length;
  return true;
}

bool BACnetSCNodeMessage::SetMaximumNPDULength(uint16_t length) {
  // Here both ends are tested: 61327 is accepted, while 61328 still fits the type and is refused.
  if (length < kLeastMaximums.npdu || length > kGreatestMaximums.npdu) {
    return Log()
        .Named(OwnMethodName("SetMaximumNPDULength").c_str())
        .Error("Invalid maximumNPDULength.  Must be between %u and %u", kLeastMaximums.npdu, kGreatestMaximums.npdu);
  }
  maximums_.npdu = length;
  return true;
}

bool BACnetSCNodeMessage::SetMaximums(SCMaximumLengths maximums) {
  // The BVLC length may already be stored when the NPDU length is refused. With {1600, 1000}, 1600
  // is taken, 1000 fails, and both return to their former values.
  const SCMaximumLengths before = maximums_;
  if (SetMaximumBVLCLength(maximums.bvlc) && SetMaximumNPDULength(maximums.npdu)) return true;
  maximums_ = before;
  return false;
}

bool BACnetSCNodeMessage::DecodeMaximums(OctetReader& reader, BACnetStackErrorContainer& error) {
  // Reads without asking for space, because the callers have checked the whole payload. The setter
  // logs the permitted range, and RefuseField then reports the field through the error container.
  if (!SetMaximumBVLCLength(reader.ReadUInt16())) return RefuseField(error, "Invalid maximumBVLCLength");
  if (!SetMaximumNPDULength(reader.ReadUInt16())) return RefuseField(error, "Invalid maximumNPDULength");
  return true;
}

void BACnetSCNodeMessage::EncodeMaximums(OctetWriter& writer) const {
  writer.WriteUInt16(maximums_.bvlc);
  writer.WriteUInt16(maximums_.npdu);
}

bool BACnetSCNodeMessage::RefuseField(BACnetStackErrorContainer& error, const char* field) const {
  return Error({error, Log().Named(OwnMethodName("Decode").c_str())}, ErrorClass::communication,
               ErrorCode::parameterOutOfRange, "%s in %s", field, GetBvlcFunctionName(GetFunction()));
}

// Advertisement

bool BACnetSCAdvertisement::SetHubConnectionStatus(SCHubConnectorState status) {
  // Decoding casts a raw octet to the enum, so the value can lie outside the named states. The
  // test relies on connectedToFailover being the greatest of them.
  if (status > SCHubConnectorState::connectedToFailover) {
    return Log().Error(
        "Invalid hubConnectionStatus, must be 0 = Not Connected, 1 = Connected to Primary, 2 = Connected to Failover");
  }
  hubConnectionStatus_ = status;
  return true;
}

bool BACnetSCAdvertisement::SetAcceptDirectConnections(uint8_t accept) {
  // The parameter is an octet rather than a bool so that a value such as 2 from the wire can be
  // refused instead of counting as true.
  if (accept > 1) return Log().Error("Invalid acceptDirectConnections, must be 0 = Not supported, 1 = supported");
  acceptDirectConnections_ = accept == 1;
  return true;
}

bool BACnetSCAdvertisement::SetAll(SCHubConnectorState status, bool acceptDirectConnections,
                                   SCMaximumLengths maximums) {
  // Field by field rather than on a copy, which would copy the header's options and could run out of memory.
  const SCHubConnectorState statusBefore = hubConnectionStatus_;
  if (!SetHubConnectionStatus(status)) return false;
  if (!SetMaximums(maximums)) {
    hubConnectionStatus_ = statusBefore;
    return false;
  }
  // Set last because it cannot be refused, and so needs no way back.
  acceptDirectConnections_ = acceptDirectConnections;
  return true;
}

void BACnetSCAdvertisement::ResetPayload() {
  // The base holds the maximums, so without this call they would survive from the former payload.
  BACnetSCNodeMessage::ResetPayload();
  hubConnectionStatus_ = SCHubConnectorState::noHubConnection;
  acceptDirectConnections_ = false;
}

bool BACnetSCAdvertisement::DecodePayload(OctetReader& reader, BACnetStackErrorContainer& error) {
  // A short payload is only logged; unlike a field out of range, it puts nothing into the error
  // container.
  if (!reader.Has(kAdvertisementLength))
    return Log()
        .Named(OwnMethodName("Decode").c_str())
        .Error("Not enough bytes to decode the Advertisement properties");
  if (!SetHubConnectionStatus(SCHubConnectorState{reader.ReadUInt8()})) {
    return RefuseField(error, "Invalid hubConnectionStatus");
  }
  if (!SetAcceptDirectConnections(reader.ReadUInt8())) return RefuseField(error, "Invalid acceptDirectConnections");
  return DecodeMaximums(reader, error);
}

bool BACnetSCAdvertisement::EncodePayload(OctetWriter& writer) const {
  if (!writer.Has(kAdvertisementLength))
    return Log()
        .Named(OwnMethodName("Encode").c_str())
        .Error("Not enough bytes to encode the Advertisement properties");
  writer.WriteUInt8(static_cast<uint8_t>(hubConnectionStatus_));
  writer.WriteUInt8(acceptDirectConnections_);
  EncodeMaximums(writer);
  return true;
}

// Connect-Request and Connect-Accept

bool BACnetSCConnectMessage::SetAll(const SCNodeDescription& node, bool* isOutOfMemory) {
  // Cleared before the first check, so that a caller can tell a refused value from lack of memory.
  // The pointer may be null.
  if (isOutOfMemory) *isOutOfMemory = false;
  if (BACnetSCCommon::IsReservedVmac(node.vmac)) {
    return Log()
        .Named(OwnMethodName("SetAll").c_str())
        .Error("Invalid vmacAddress, a reserved VMAC cannot be a node's address");
  }
  const SCMaximumLengths before = GetMaximumLengths();
  if (!SetMaximums(node.maximums)) return false;
  // The Hello option is the one field that takes memory.
  if (!SetHelloCapabilities(node.helloCapabilities)) {
    // These values were in force before, so they pass the checks again and the answer needs no
    // test.
    SetMaximums(before);
    if (isOutOfMemory) *isOutOfMemory = true;
    return false;
  }
  // The address and UUID follow once nothing can fail any more, so a false answer leaves both as
  // they were.
  vmac_ = node.vmac;
  uuid_ = node.uuid;
  return true;
}

void BACnetSCConnectMessage::ResetPayload() {
  BACnetSCNodeMessage::ResetPayload();
  vmac_ = {};
  uuid_ = {};
}

bool BACnetSCConnectMessage::DecodePayload(OctetReader& reader, BACnetStackErrorContainer& error) {
  if (!reader.Has(kConnectLength)) {
    return Log()
        .Named(OwnMethodName("Decode").c_str())
        .Error("Not enough bytes to decode the %s properties", GetBvlcFunctionName(GetFunction()));
  }
  // The members' own sizes say how much to read, 6 and then 16 octets, which leaves the reader at
  // the maximums.
  std::ranges::copy(reader.Read(vmac_.size()), vmac_.begin());
  if (BACnetSCCommon::IsReservedVmac(vmac_)) {
    return RefuseField(error, "Reserved VMAC (X'000000000000' or X'FFFFFFFFFFFF')");
  }
  std::ranges::copy(reader.Read(uuid_.size()), uuid_.begin());
  return DecodeMaximums(reader, error);
}

bool BACnetSCConnectMessage::EncodePayload(OctetWriter& writer) const {
  // The 26 octets do not include the Hello capabilities, which travel as a header option.
  if (!writer.Has(kConnectLength)) {
    return Log()
        .Named(OwnMethodName("Encode").c_str())
        .Error("Not enough bytes to encode the %s properties", GetBvlcFunctionName(GetFunction()));
  }
  writer.Write(vmac_);
  writer.Write(uuid_);
  EncodeMaximums(writer);
  return true;
}

}  // namespace QVRBACnetStack

/*
 * Walks a frame's header in place, without building option objects. PeekHeader reads the four
 * fixed octets, then the VMACs and option lists that the control octet announces, in wire order.
 * When the frame ends early it answers what it has read so far, with the length left unset.
 */
#include "stack/datalink/sc/messages/BvlcHeader.h"

#include "stack/datalink/sc/messages/BACnetSCHeaderOption.h"
#include "stack/encoding/OctetCursor.h"

namespace QVRBACnetStack {
namespace {

bool ReadVmac(OctetReader& reader, std::optional<BACnetSCVmac>& vmac) {
  if (!reader.Has(kScVmacLength)) return false;
  vmac = IdentityFrom<BACnetSCVmac>(reader.Read(kScVmacLength));
  return true;
}

// Steps from marker to marker and stops after the option whose more-options bit is clear. The data
// is skipped unread.
bool SkipHeaderOptionList(OctetReader& reader) {
  while (!reader.IsAtEnd()) {
    const uint8_t marker = reader.ReadUInt8();
    if (TestBit(marker, BACnetSCHeaderOption::kHeaderDataBit)) {
      if (!reader.Has(sizeof(uint16_t))) return false;
      const size_t length = reader.ReadUInt16();
      if (!reader.Has(length)) return false;
      reader.Read(length);
    }
    if (!TestBit(marker, BACnetSCHeaderOption::kMoreOptionsBit)) return true;
  }
  // The octets ran out where another option was due, which includes an announced list that is
  // empty.
  return false;
}

}  // namespace

const char* GetBvlcFunctionName(BvlcFunction function) {
  static constexpr const char* kNames[] = {"BVLCResult",           "EncapsulatedNPDU", "AddressResolution",
                                           "AddressResolutionACK", "Advertisement",    "AdvertisementSolicitation",
                                           "ConnectRequest",       "ConnectAccept",    "DisconnectRequest",
                                           "DisconnectACK",        "HeartbeatRequest", "HeartbeatACK",
                                           "ProprietaryMessage"};
  // The names stand in the order of the enum's values, so a new function needs its name at the
  // matching index. The check keeps unknown values from indexing past the table.
  return IsKnownFunction(function) ? kNames[static_cast<size_t>(function)] : "Unknown";
}

std::optional<BvlcHeader> PeekHeader(Octets frame) {
  OctetReader reader(frame);
  if (!reader.Has(BvlcHeader::kFixedLength)) return std::nullopt;
  // Braces guarantee evaluation from left to right, which these reads in wire order rely on.
  BvlcHeader header{BvlcFunction{reader.ReadUInt8()}, reader.ReadUInt8(), reader.ReadUInt16()};
  const auto has = [&](unsigned bit) { return TestBit(header.controlFlags, bit); };

  if (has(BvlcControl::kOriginatingVmacBit) && !ReadVmac(reader, header.originatingVmac)) return header;
  if (has(BvlcControl::kDestinationVmacBit) && !ReadVmac(reader, header.destinationVmac)) return header;
  // With both VMACs present this is 4 + 6 + 6 = 16; it stays 0 when a VMAC is cut short.
  header.optionsOffset = reader.GetPosition();
  if (has(BvlcControl::kDestinationOptionsBit) && !SkipHeaderOptionList(reader)) return header;
  if (has(BvlcControl::kDataOptionsBit) && !SkipHeaderOptionList(reader)) return header;
  header.length = reader.GetPosition();
  return header;
}

}  // namespace QVRBACnetStack

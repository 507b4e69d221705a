/*
 * Decodes and encodes a vendor's payload: three fixed octets, then data that runs to the end of
 * the frame. The data has no length field, so decoding takes whatever the reader has left, which
 * may be nothing.
 */
#include "stack/datalink/sc/messages/BACnetSCProprietaryMessage.h"

#include "stack/encoding/Allocation.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {
namespace {

// Two octets of vendor identifier and one of function.
constexpr size_t kFixedPayloadLength = 3;

}  // namespace

bool BACnetSCProprietaryMessage::DecodePayload(OctetReader& reader, BACnetStackErrorContainer& /*error*/) {
  if (!reader.Has(kFixedPayloadLength))
    return Log().InClass(typeid(*this), "Decode").Error("Not enough bytes to decode the Proprietary Message payload");
  payload_.vendorIdentifier = reader.ReadUInt16();
  payload_.function = reader.ReadUInt8();
  const Octets data = reader.ReadRest();
  if (TryAllocate([&] { payload_.data.assign(data.begin(), data.end()); })) return true;
  return Log().InClass(typeid(*this), "Decode").Error("Out of memory holding the Proprietary Message payload");
}

bool BACnetSCProprietaryMessage::EncodePayload(OctetWriter& writer) const {
  // Space for the fixed part and the data is checked together, so a refusal comes before the first
  // write.
  if (!writer.Has(kFixedPayloadLength + payload_.data.size())) {
    return Log().InClass(typeid(*this), "Encode").Error("Not enough bytes to encode the Proprietary Message payload");
  }
  writer.WriteUInt16(payload_.vendorIdentifier);
  writer.WriteUInt8(payload_.function);
  writer.Write(payload_.data);
  return true;
}

}  // namespace QVRBACnetStack

/*
 * Codes and renders the two messages whose body is not interpreted: one that starts with a vendor
 * ID, and a raw one that is nothing but data. In both, construction or decoding passes the octets
 * through SetData, which enforces the maximum length and copies them. Encode writes back what is
 * stored, and rendering gives the length and the hex text through a shared helper.
 */
#include "stack/network/messages/FreeFormMessages.h"

#include "stack/encoding/Failure.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/encoding/rendering/RenderedText.h"
#include "stack/encoding/text/HexText.h"

namespace QVRBACnetStack {
namespace {

// The length is given even when it is 0, while the hex text appears only when there are octets to
// show.
bool RenderData(Octets data, RenderAttributes& attributes) {
  attributes["dataLength"] = std::to_string(data.size());
  if (!data.empty()) attributes["data"] = OctetsToHexString(data);
  return true;
}

}  // namespace

bool BACnetNetworkLayerVendorProprietaryMessage::SetData(Octets data) {
  // Checked before the copy, so data that is too long is refused without an allocation and the
  // stored data stays as it was.
  if (data.size() > kMaxDataLength) {
    return Log().Error(
        "Too many bytes for the vendor proprietary network layer message data. dataLength=[%zu], maximum=[%zu]",
        data.size(), kMaxDataLength);
  }
  // Exhausted memory becomes false here, so callers have one result to test for both kinds of
  // refusal.
  return TryAllocate([&] { data_.assign(data.begin(), data.end()); });
}

size_t BACnetNetworkLayerVendorProprietaryMessage::Decode(Octets input, BACnetStackErrorContainer& error) {
  const ReportingScope scope;  // a refused store of the data is a line of the decoding
  if (input.empty()) return Abort(error, AbortReason::other, "Buffer does not exist");
  OctetReader reader(input);
  // Two octets are the least a body can have. The vendor ID alone is enough and leaves the data
  // empty.
  if (!reader.Has(sizeof vendorId_)) {
    return Abort(error, AbortReason::other,
                 "Not enough bytes to decode the Vendor ID of a network layer proprietary message. bufferLength=[%zu]",
                 input.size());
  }
  vendorId_ = reader.ReadUInt16();
  // Everything after the vendor ID is data, as there is no length field: 01 2C AA BB gives vendor
  // 300 and the data AA BB.
  if (!SetData(reader.GetRest())) {
    return Abort(error, AbortReason::other,
                 "Unable to set the data of a network layer proprietary message. dataLength=[%zu]",
                 reader.GetRest().size());
  }
  // The whole input is used, so this equals two plus the length of the data.
  return input.size();
}

size_t BACnetNetworkLayerVendorProprietaryMessage::Encode(MutableOctets output,
                                                          BACnetStackErrorContainer& error) const {
  if (output.empty()) return Abort(error, AbortReason::other, "Buffer does not exist");
  OctetWriter writer(output);
  if (!writer.Has(sizeof vendorId_))
    return Abort(error, AbortReason::other, "not enough space to encode the vendor id");
  writer.WriteUInt16(vendorId_);
  // Asks for the room left after the vendor ID. On this failure the ID is already in the output,
  // but the result is 0, so the buffer must not be used.
  if (!writer.Has(data_.size())) {
    return Abort(error, AbortReason::other, "not enough space to encode [%zu] octets of vendor proprietary data",
                 data_.size());
  }
  writer.Write(data_);
  return writer.GetPosition();
}

bool BACnetNetworkLayerVendorProprietaryMessage::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    added["vendorId"] = std::to_string(vendorId_);
    return RenderData(data_, added);
  });
}

// The type is kept even when the data is refused. The message is then left with empty data, and
// the log line is the only sign.
BACnetNetworkLayerRawMessage::BACnetNetworkLayerRawMessage(NetworkMessageType type, Octets data) : type_(type) {
  if (!SetData(data)) Log().Error("Failed to set the data of a BACnetNetworkLayerRawMessage");
}

bool BACnetNetworkLayerRawMessage::SetData(Octets data) {
  if (data.size() > kMaxDataLength) {
    return Log().Error("Too many bytes for the raw network layer message data. dataLength=[%zu]", data.size());
  }
  return TryAllocate([&] { data_.assign(data.begin(), data.end()); });
}

size_t BACnetNetworkLayerRawMessage::Decode(Octets input, BACnetStackErrorContainer& error) {
  // SetData has the same limit, but checking here puts the length into the abort. A failure of the
  // store further down can then only be one of memory.
  if (input.size() > kMaxDataLength) {
    return Abort(error, AbortReason::other, "Too many bytes to decode a raw network layer message. bufferLength=[%zu]",
                 input.size());
  }
  if (!SetData(input)) return Abort(error, AbortReason::other, "Failed to store the raw network layer message data");
  // An empty body is accepted and gives 0 without an abort.
  return input.size();
}

size_t BACnetNetworkLayerRawMessage::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  // There is no separate refusal of an empty output as in the vendor message, because a raw
  // message without data needs no room.
  OctetWriter writer(output);
  if (!writer.Has(data_.size())) {
    return Abort(error, AbortReason::other, "not enough space to encode a raw network layer message");
  }
  writer.Write(data_);
  return writer.GetPosition();
}

bool BACnetNetworkLayerRawMessage::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    // The type is shown as a number, since a raw message may carry one that has no name.
    added["messageType"] = std::to_string(static_cast<unsigned>(type_));
    return RenderData(data_, added);
  });
}

}  // namespace QVRBACnetStack

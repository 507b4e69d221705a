#include "stack/datalink/ipv4/bvll/BACnetBVLLBase.h"

#include "stack/datalink/ipv4/bvll/BvllFormat.h"
#include "stack/datalink/ipv4/bvll/ControlMessages.h"
#include "stack/datalink/ipv4/bvll/NpduMessages.h"
#include "stack/datalink/ipv4/bvll/TableMessages.h"
#include "stack/encoding/Allocation.h"
#include "stack/encoding/Failure.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/encoding/rendering/RenderedText.h"

namespace QVRBACnetStack {

std::unique_ptr<BACnetBVLLBase> BACnetBVLLBase::Factory(BvllFunction function) {
  switch (function) {
    case BvllFunction::result:
      return TryMake<BACnetBVLCResult>();
    case BvllFunction::writeBroadcastDistributionTable:
      return TryMake<BACnetWriteBroadcastDistributionTable>();
    case BvllFunction::readBroadcastDistributionTable:
      return TryMake<BACnetReadBroadcastDistributionTable>();
    case BvllFunction::readBroadcastDistributionTableAck:
      return TryMake<BACnetReadBroadcastDistributionTableAck>();
    case BvllFunction::forwardedNpdu:
      return TryMake<BACnetForwardedNPDU>();
    case BvllFunction::registerForeignDevice:
      return TryMake<BACnetRegisterForeignDevice>();
    case BvllFunction::readForeignDeviceTable:
      return TryMake<BACnetReadForeignDeviceTable>();
    case BvllFunction::readForeignDeviceTableAck:
      return TryMake<BACnetReadForeignDeviceTableAck>();
    case BvllFunction::deleteForeignDeviceTableEntry:
      return TryMake<BACnetDeleteForeignDeviceTableEntry>();
    case BvllFunction::distributeBroadcastToNetwork:
      return TryMake<BACnetDistributeBroadcastToNetwork>();
    case BvllFunction::originalUnicastNpdu:
      return TryMake<BACnetOriginalUnicastNPDU>();
    case BvllFunction::originalBroadcastNpdu:
      return TryMake<BACnetOriginalBroadcastNPDU>();
  }
  return nullptr;
}

BACnetBVLLBase::BACnetBVLLBase(BvllFunction function)
    : function_(function), length_(static_cast<uint16_t>(GetFixedLength())) {}

const BvllFormat& BACnetBVLLBase::GetFormat() const { return GetBvllFormat(function_); }

size_t BACnetBVLLBase::GetFixedLength() const { return GetFormat().fixedLength; }

size_t BACnetBVLLBase::GetBodyLength() const { return length_ - std::min<size_t>(length_, GetFixedLength()); }

bool BACnetBVLLBase::SetBodyLength(size_t length) {
  if (length > UINT16_MAX - GetFixedLength()) return false;
  length_ = static_cast<uint16_t>(GetFixedLength() + length);
  return true;
}

size_t BACnetBVLLBase::Decode(Octets input, BACnetStackErrorContainer& error) {
  const ReportingScope scope;
  const BvllFormat& format = GetFormat();
  if (!format.isHeaderOnly) Reset();
  OctetReader reader(input);
  // The steps of a message's own Decode name its class; a Read request is only the header, whose steps name this one.
  const LogSite own = format.isHeaderOnly ? Log() : Log().InClass(typeid(*this), "Decode");
  if (!reader.Has(format.fixedLength)) return own.Error("%s", format.tooShortToDecode);
  if (!DecodeHeader(reader)) {
    if (format.badHeader) own.Error("%s", format.badHeader);
    return 0;
  }
  ReadFields(reader);
  if (DecodeBody(reader, error)) return reader.GetPosition();
  if (!format.isHeaderOnly) Reset();
  return 0;
}

bool BACnetBVLLBase::DecodeHeader(OctetReader& reader) {
  const size_t received = reader.GetRest().size();
  const uint8_t type = reader.ReadUInt8();
  const uint8_t function = reader.ReadUInt8();
  const uint16_t length = reader.ReadUInt16();
  if (type != kType) return Log().Error("BVLC Type is not BACnet/IP. type=[%u]", type);
  if (BvllFunction{function} != function_) {
    return Log().Error("Bvll has incorrect function=[%u], needs function=[%u]", function,
                       static_cast<unsigned>(function_));
  }
  if (length < kHeaderLength || length > received) {
    length_ = kHeaderLength;
    return Log().Error(
        "BVLC Length is not consistent with the received datagram. declaredLength=[%u], bufferLength=[%zu]", length,
        received);
  }
  length_ = length;
  return true;
}

bool BACnetBVLLBase::DecodeBody(OctetReader& /*reader*/, BACnetStackErrorContainer& /*error*/) {
  if (length_ == GetFixedLength()) return true;
  // The length rule of the message's own Decode.
  return Log()
      .InClass(typeid(*this), "Decode")
      .Error("%s declares BVLC Length [%u], not [%zu]", GetFormat().title, length_, GetFixedLength());
}

size_t BACnetBVLLBase::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  OctetWriter writer(output);
  if (writer.Advance(EncodeFixedPart(output, length_, error)).empty()) return 0;
  return EncodeBody(writer, error) ? writer.GetPosition() : 0;
}

size_t BACnetBVLLBase::EncodeFixedPart(MutableOctets output, uint16_t length, BACnetStackErrorContainer& error) const {
  const BvllFormat& format = GetFormat();
  OctetWriter writer(output);
  // Part of the message's Encode, whoever asks for the header alone; a Read request is only the header.
  if (!writer.Has(format.fixedLength)) {
    const LogSite own = format.isHeaderOnly ? Log().Named("QVRBACnetStack::BACnetBVLLBase::Encode")
                                            : Log().InClass(typeid(*this), "Encode");
    return Abort({error, own}, format.noRoomReason, "%s", format.noRoomToEncode);
  }
  writer.WriteUInt8(kType);
  writer.WriteUInt8(static_cast<uint8_t>(function_));
  writer.WriteUInt16(length);
  WriteFields(writer);
  return writer.GetPosition();
}

// Empty when memory runs out.
std::string BACnetBVLLBase::GetTypeName() const {
  std::string name;
  TryAllocate([&] { name = GetFormat().typeName; });
  return name;
}

// Rendering answers false when memory runs out, here and in each message class.
bool BACnetBVLLBase::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    added["type"] = std::to_string(kType);
    added["function"] = std::to_string(static_cast<unsigned>(function_));
    added["length"] = std::to_string(length_);
    return true;
  });
}

}  // namespace QVRBACnetStack

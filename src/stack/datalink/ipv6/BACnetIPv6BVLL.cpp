#include "stack/datalink/ipv6/BACnetIPv6BVLL.h"

#include "stack/encoding/OctetCursor.h"

namespace QVRBACnetStack::BACnetIPv6BVLL {
namespace {

constexpr size_t kLengthFieldEnd = 4;

// What follows the source VMAC, in this order.
struct Layout {
  bool target = false;
  bool address = false;
  bool resultCode = false;
  bool timeToLive = false;
  bool npdu = false;

  constexpr size_t GetHeaderLength() const {
    return kTargetOffset + (target ? kIpv6VmacLength : 0) + (address ? kIpv6MacLength : 0) +
           (resultCode || timeToLive ? sizeof(uint16_t) : 0);
  }
};

constexpr std::optional<Layout> LayoutOf(Bvll6Function function) {
  switch (function) {
    using enum Bvll6Function;
    case result:
      return Layout{.resultCode = true};
    case originalUnicastNpdu:
      return Layout{.target = true, .npdu = true};
    case originalBroadcastNpdu:
    case distributeBroadcastToNetwork:
      return Layout{.npdu = true};
    case addressResolution:
    case addressResolutionAck:
    case virtualAddressResolutionAck:
      return Layout{.target = true};
    case forwardedAddressResolution:
      return Layout{.target = true, .address = true};
    case virtualAddressResolution:
      return Layout{};
    case forwardedNpdu:
      return Layout{.address = true, .npdu = true};
    case registerForeignDevice:
      return Layout{.timeToLive = true};
    case deleteForeignDeviceTableEntry:
      return Layout{.address = true};
  }
  return std::nullopt;
}

static_assert(LayoutOf(Bvll6Function::forwardedAddressResolution)->GetHeaderLength() == kMaxHeaderLength);

}  // namespace

size_t GetHeaderLength(Bvll6Function function) {
  const std::optional<Layout> layout = LayoutOf(function);
  return layout ? layout->GetHeaderLength() : 0;
}

DecodeResult Decode(Octets datagram, Message& message) {
  message = {};
  OctetReader reader(datagram);
  if (!reader.Has(kLengthFieldEnd)) return DecodeResult::tooShort;
  if (reader.ReadUInt8() != kType) return DecodeResult::wrongType;
  const Bvll6Function function{reader.ReadUInt8()};
  const std::optional<Layout> layout = LayoutOf(function);
  if (!layout) return DecodeResult::unknownFunction;
  const size_t length = reader.ReadUInt16();
  const size_t headerLength = layout->GetHeaderLength();
  if (length > datagram.size() || length < headerLength || layout->npdu != (length > headerLength)) {
    return DecodeResult::lengthError;
  }

  message.function = function;
  message.source = Leading<Ipv6Vmac>(reader.Read(kIpv6VmacLength));
  if (layout->target) message.target = Leading<Ipv6Vmac>(reader.Read(kIpv6VmacLength));
  if (layout->address) message.address = Leading<BIpv6Address>(reader.Read(kIpv6MacLength));
  if (layout->resultCode) message.resultCode = Bvll6Result{reader.ReadUInt16()};
  if (layout->timeToLive) message.timeToLive = reader.ReadUInt16();
  message.whole = datagram.first(length);
  message.npdu = message.whole.subspan(headerLength);
  return DecodeResult::decoded;
}

size_t Encode(const BACnetIPv6BVLLHeader& header, size_t npduLength, MutableOctets output) {
  const std::optional<Layout> layout = LayoutOf(header.function);
  if (!layout || (!layout->npdu && npduLength > 0)) return 0;
  // A Forwarded-NPDU relays an NPDU that arrived, so it always has one.
  if (header.function == Bvll6Function::forwardedNpdu && npduLength == 0) return 0;
  const size_t headerLength = layout->GetHeaderLength();
  if (output.size() < headerLength || npduLength > UINT16_MAX - headerLength) return 0;

  OctetWriter writer(output);
  writer.WriteUInt8(kType);
  writer.WriteUInt8(static_cast<uint8_t>(header.function));
  writer.WriteUInt16(static_cast<uint16_t>(headerLength + npduLength));
  writer.Write(header.source);
  if (layout->target) writer.Write(header.target);
  if (layout->address) writer.Write(header.address);
  if (layout->resultCode) writer.WriteUInt16(static_cast<uint16_t>(header.resultCode));
  if (layout->timeToLive) writer.WriteUInt16(header.timeToLive);
  return headerLength;
}

bool IsFrameOf(Bvll6Function function, Octets frame) {
  return frame.size() >= GetHeaderLength(function) && frame.front() == kType &&
         Bvll6Function{frame[kFunctionOffset]} == function;
}

}  // namespace QVRBACnetStack::BACnetIPv6BVLL

#pragma once

#include <optional>

#include "stack/datalink/sc/BACnetSCCommon.h"

// The header of every BVLC-SC message (Annex AB.2):
//
//   | function | control | message ID (2) | originating VMAC (6) | destination VMAC (6) | destination options |
//   | data options | payload |
//
// The control octet says which of the VMACs and option lists are present.
namespace QVRBACnetStack {

enum class BvlcFunction : uint8_t {
  result = 0x00,
  encapsulatedNpdu = 0x01,
  addressResolution = 0x02,
  addressResolutionAck = 0x03,
  advertisement = 0x04,
  advertisementSolicitation = 0x05,
  connectRequest = 0x06,
  connectAccept = 0x07,
  disconnectRequest = 0x08,
  disconnectAck = 0x09,
  heartbeatRequest = 0x0A,
  heartbeatAck = 0x0B,
  proprietaryMessage = 0x0C,
};

constexpr bool IsKnownFunction(BvlcFunction function) { return function <= BvlcFunction::proprietaryMessage; }

// A response is never answered with a NAK.
constexpr bool IsResponseFunction(BvlcFunction function) {
  using enum BvlcFunction;
  return function == result || function == addressResolutionAck || function == connectAccept ||
         function == disconnectAck || function == heartbeatAck;
}

constexpr bool IsConnectFunction(BvlcFunction function) {
  return function == BvlcFunction::connectRequest || function == BvlcFunction::connectAccept;
}

constexpr bool FunctionRequiresPayload(BvlcFunction function) {
  using enum BvlcFunction;
  return function == result || function == encapsulatedNpdu || function == advertisement ||
         IsConnectFunction(function) || function == proprietaryMessage;
}

// These pass only between the two ends of one connection, and so carry no VMAC.
constexpr bool IsConnectionFunction(BvlcFunction function) {
  return function >= BvlcFunction::connectRequest && function <= BvlcFunction::heartbeatAck;
}

// The payloads of these have no open-ended last field.
constexpr bool RejectsTrailingData(BvlcFunction function) {
  using enum BvlcFunction;
  return function == addressResolution || (function >= advertisement && function <= heartbeatAck);
}

// "ConnectRequest", or "Unknown".
const char* GetBvlcFunctionName(BvlcFunction function);

// The bits of the control octet.
namespace BvlcControl {
inline constexpr unsigned kDataOptionsBit = 0;
inline constexpr unsigned kDestinationOptionsBit = 1;
inline constexpr unsigned kDestinationVmacBit = 2;
inline constexpr unsigned kOriginatingVmacBit = 3;
inline constexpr uint8_t kReservedMask = 0xF0;
}  // namespace BvlcControl

// A frame's header, read in place as far as it goes. It is all that relaying a frame, or refusing a broken one, needs.
struct BvlcHeader {
  static constexpr size_t kFixedLength = 4;

  BvlcFunction function{};
  uint8_t controlFlags = 0;
  uint16_t messageId = 0;
  std::optional<BACnetSCVmac> originatingVmac = {};
  std::optional<BACnetSCVmac> destinationVmac = {};
  size_t optionsOffset = 0;
  // Nothing when the frame ends inside the header.
  std::optional<size_t> length = {};

  bool IsBroadcast() const { return destinationVmac == kBroadcastVmac; }
};

// Nothing for a frame that ends before its message ID does. Neither allocates nor logs.
std::optional<BvlcHeader> PeekHeader(Octets frame);

}  // namespace QVRBACnetStack

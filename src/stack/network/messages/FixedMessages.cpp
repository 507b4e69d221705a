/*
 * Codes and renders the network-layer messages whose body has a fixed layout. The Decode methods
 * compare the body with its one permitted length before reading, and the Encode methods that write
 * anything first make sure of the room. A failure is recorded as an abort and returned as 0, which
 * is also the proper result for an empty body, so callers must look at the error container. Range
 * checks on values are made for Network-Number-Is and for a constructed reject reason; the other
 * decoders take the values as they come.
 */
#include "stack/network/messages/FixedMessages.h"

#include "stack/encoding/Failure.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/encoding/rendering/RenderedText.h"
#include "stack/network/Addressing.h"

namespace QVRBACnetStack {
namespace {

constexpr size_t kNetworkLength = 2;
constexpr size_t kNetworkAndOctetLength = 3;

// The length must match exactly, so trailing octets are refused as well as missing ones. An empty
// input gets a text of its own.
bool HasLength(Octets input, size_t length, const FailureContext& context, const char* whenEmpty,
               const char* otherwise) {
  if (input.size() == length) return true;
  // The text goes in as an argument of "%s" and not as the format, so that a percent sign in it
  // would do no harm.
  return Abort(context, AbortReason::other, "%s", input.empty() ? whenEmpty : otherwise);
}

// Unlike HasLength, this accepts more than is needed, since an output buffer is usually larger
// than the message.
bool HasRoom(MutableOctets output, size_t length, const FailureContext& context, const char* tooSmall) {
  if (output.size() >= length) return true;
  return Abort(context, AbortReason::other, "%s", output.empty() ? "invalid buffer, cannot encode" : tooSmall);
}

// Writes the network high octet first and returns the count written; network 5 with octet 1 gives
// 00 05 01 and 3. It makes no room check of its own, so callers do that first.
size_t WriteNetwork(MutableOctets output, uint16_t network, std::optional<uint8_t> thenOctet = {}) {
  OctetWriter writer(output);
  writer.WriteUInt16(network);
  // Tests whether there is an octet, not its value: an octet of 0 is still written.
  if (thenOctet) writer.WriteUInt8(*thenOctet);
  return writer.GetPosition();
}

}  // namespace

// These two check a value for the constructor and the decoder, and so their lines report under the caller's name.
static bool CheckNetworkNumber(uint16_t network, const LogSite& site = {}) {
  if (IsNetworkNumber(network)) return true;
  return site.Error("Invalid networkNumber=[%u]: cannot be 0 or 65535", network);
}

static bool CheckFlag(BACnetNetworkNumberIs::Flag flag, const LogSite& site = {}) {
  // Flag has a fixed underlying type, so a received octet such as 7 can be held in it and must be
  // refused here by its value.
  if (flag <= BACnetNetworkNumberIs::Flag::configured) return true;
  return site.Error("Invalid flag value=[%u]: must be 0 = learned or 1 = configured", static_cast<unsigned>(flag));
}

// Who-Is-Router-To-Network

size_t BACnetWhoIsRouterToNetwork::Decode(Octets input, BACnetStackErrorContainer& error) {
  // An empty body is a valid message that names no network. Reset drops a network left from an
  // earlier decoding, which would otherwise seem to have been received.
  if (input.empty()) {
    Reset();
    return 0;
  }
  if (input.size() != kNetworkLength) {
    return Abort(error, AbortReason::other, "invalid buffer contents. Must contain exactly a uint16_t");
  }
  // The input is exactly two octets here, so 01 02 gives network 258.
  network_ = ReadBigEndian<uint16_t>(input);
  return input.size();
}

size_t BACnetWhoIsRouterToNetwork::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  // Success with nothing to write, so no abort is recorded and an empty output buffer is
  // acceptable.
  if (!network_) return 0;
  if (output.size() < kNetworkLength) {
    return Abort(error, AbortReason::other, "not enough space to encode the network number");
  }
  return WriteNetwork(output, *network_);
}

bool BACnetWhoIsRouterToNetwork::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    if (network_) added["networkNumber"] = std::to_string(*network_);
    // Without a network no attribute is added and the answer is false.
    return network_.has_value();
  });
}

// I-Could-Be-Router-To-Network

size_t BACnetICouldBeRouterToNetwork::Decode(Octets input, BACnetStackErrorContainer& error) {
  // The abort is already recorded by the helper, so 0 is all that is left to return. The fields
  // are not touched before this check and keep their values when it fails.
  if (!HasLength(input, kNetworkAndOctetLength, error, "buffer is null",
                 "buffer must contain a uint16_t network number and uint8_t performance index")) {
    return 0;
  }
  OctetReader reader(input);
  // The reads must follow the order on the wire, network first, because each one moves the reader
  // on.
  network_ = reader.ReadUInt16();
  performanceIndex_ = reader.ReadUInt8();
  return reader.GetPosition();
}

size_t BACnetICouldBeRouterToNetwork::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (!HasRoom(output, kNetworkAndOctetLength, error, "not enough space to encode ICouldBeRouterToNetwork")) return 0;
  return WriteNetwork(output, network_, performanceIndex_);
}

bool BACnetICouldBeRouterToNetwork::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    added["networkNumber"] = std::to_string(network_);
    added["performanceIndex"] = std::to_string(performanceIndex_);
    return true;
  });
}

// Reject-Message-To-Network

BACnetRejectMessageToNetwork::BACnetRejectMessageToNetwork(NetworkRejectReason reason, uint16_t network) {
  // An unlisted reason refuses the network too, so the message keeps reason `other` and network 0.
  // Only this constructor checks the reason; Decode takes any octet.
  if (reason > NetworkRejectReason::addressingError) {
    Log().Error("RejectionReason is invalid");
    Log().Error("Failed to set the rejection reason");
    return;
  }
  reason_ = reason;
  network_ = network;
}

const char* BACnetRejectMessageToNetwork::GetRejectionReasonText() const {
  // Indexed by the value of the reason, so the order must follow the enumerators and a gap needs a
  // placeholder, as at index 5.
  static constexpr const char* kNames[] = {
      "other",   "notConnectedToDNET", "routerBusy", "unknownNetworkLayerMessageType", "messageTooLongToBeRouted",
      "removed", "addressingError"};
  const auto index = static_cast<size_t>(reason_);
  // A received reason may lie past the table: its seven names cover 0 to 6, so 9 gives "unknown".
  return index < std::size(kNames) ? kNames[index] : "unknown";
}

size_t BACnetRejectMessageToNetwork::Decode(Octets input, BACnetStackErrorContainer& error) {
  if (!HasLength(input, kNetworkAndOctetLength, error, "buffer is null",
                 "buffer must contain a uint8_t prejection reason and a uint16_t network number")) {
    return 0;
  }
  OctetReader reader(input);
  // Kept even when it is not a listed enumerator, so that the number received can still be
  // reported and encoded again.
  reason_ = NetworkRejectReason{reader.ReadUInt8()};
  network_ = reader.ReadUInt16();
  return reader.GetPosition();
}

size_t BACnetRejectMessageToNetwork::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (!HasRoom(output, kNetworkAndOctetLength, error, "not enough space to encode RejectMessageToNetwork")) return 0;
  OctetWriter writer(output);
  // The reason comes before the network here, which is why WriteNetwork, which puts the network
  // first, does not serve.
  writer.WriteUInt8(static_cast<uint8_t>(reason_));
  writer.WriteUInt16(network_);
  return writer.GetPosition();
}

bool BACnetRejectMessageToNetwork::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    // The number is rendered beside the text, because all unlisted reasons share the text
    // "unknown".
    added["rejectionReason"] = std::to_string(static_cast<unsigned>(reason_));
    // Made before its entry, so that memory running out for a long name leaves no empty entry.
    added["rejectionReasonText"] = std::string(GetRejectionReasonText());
    added["networkNumber"] = std::to_string(network_);
    return true;
  });
}

// Establish-Connection-To-Network

size_t BACnetEstablishConnectionToNetwork::Decode(Octets input, BACnetStackErrorContainer& error) {
  if (!HasLength(input, kNetworkAndOctetLength, error, "buffer is empty",
                 "buffer must contain a uint16_t DNET and a uint8_t termination time")) {
    return 0;
  }
  OctetReader reader(input);
  network_ = reader.ReadUInt16();
  terminationTime_ = reader.ReadUInt8();
  return reader.GetPosition();
}

size_t BACnetEstablishConnectionToNetwork::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (!HasRoom(output, kNetworkAndOctetLength, error, "not enough space to encode EstablishConnectionToNetwork")) {
    return 0;
  }
  // A termination time of 0 is still written, since the argument holds a value; the body is three
  // octets in every case.
  return WriteNetwork(output, network_, terminationTime_);
}

bool BACnetEstablishConnectionToNetwork::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    added["dnet"] = std::to_string(network_);
    added["terminationTime"] = std::to_string(terminationTime_);
    return true;
  });
}

// Disconnect-Connection-To-Network

size_t BACnetDisconnectConnectionToNetwork::Decode(Octets input, BACnetStackErrorContainer& error) {
  // Exactly two octets are certain after this check, which the direct read below depends on.
  if (!HasLength(input, kNetworkLength, error, "buffer is empty", "buffer must contain exactly a uint16_t DNET")) {
    return 0;
  }
  network_ = ReadBigEndian<uint16_t>(input);
  return input.size();
}

size_t BACnetDisconnectConnectionToNetwork::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (!HasRoom(output, kNetworkLength, error, "not enough space to encode DisconnectConnectionToNetwork")) return 0;
  return WriteNetwork(output, network_);
}

bool BACnetDisconnectConnectionToNetwork::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    added["dnet"] = std::to_string(network_);
    return true;
  });
}

// What-Is-Network-Number

size_t BACnetWhatIsNetworkNumber::Decode(Octets input, BACnetStackErrorContainer& error) {
  // This 0 is success and the one below is a failure; only the recorded abort tells them apart.
  if (input.empty()) return 0;
  return Abort(error, AbortReason::other, "What-Is-Network-Number carries no parameters; unexpected trailing bytes");
}

// Network-Number-Is

BACnetNetworkNumberIs::BACnetNetworkNumberIs(uint16_t network, Flag flag) {
  const ReportingScope scope;
  // The network is checked and stored before the flag. A bad network leaves both defaults, while
  // network 7 with a flag of 2 keeps 7 and the default `learned`.
  if (!CheckNetworkNumber(network)) {
    Log().Error("failed to set network number");
    return;
  }
  network_ = network;
  if (!CheckFlag(flag)) {
    Log().Error("failed to set flag");
    return;
  }
  flag_ = flag;
}

// The message can say only learned or configured, so each quality other than `configured` is sent
// as learned.
BACnetNetworkNumberIs::BACnetNetworkNumberIs(uint16_t network, NetworkNumberQuality quality)
    : BACnetNetworkNumberIs(network, quality == NetworkNumberQuality::configured ? Flag::configured : Flag::learned) {
  // Runs after the other constructor has stored its values. A quality outside the range is
  // therefore logged, but the network stays set and the flag stays `learned`.
  if (quality >= NetworkNumberQuality::learned && quality <= NetworkNumberQuality::configured) return;
  Log().Error("Invalid network number quality value=[%u]: must be learned or configured",
              static_cast<unsigned>(quality));
  Log().Error("failed to set flag");
}

size_t BACnetNetworkNumberIs::Decode(Octets input, BACnetStackErrorContainer& error) {
  const ReportingScope scope;
  if (!HasLength(input, kNetworkAndOctetLength, error, "buffer is empty",
                 "message is not exactly MESSAGE_SIZE bytes")) {
    return 0;
  }
  OctetReader reader(input);
  const uint16_t network = reader.ReadUInt16();
  const Flag flag{reader.ReadUInt8()};
  // Both values are checked while still in locals, so a refused message leaves the fields as they
  // were.
  if (!CheckNetworkNumber(network)) return Abort(error, AbortReason::other, "failed to set the network number");
  if (!CheckFlag(flag)) return Abort(error, AbortReason::other, "failed to set the flag");
  network_ = network;
  flag_ = flag;
  return reader.GetPosition();
}

size_t BACnetNetworkNumberIs::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (!HasRoom(output, kNetworkAndOctetLength, error, "not enough space in buffer to encode")) return 0;
  // A message made by default, or by a constructor that refused its network, still holds 0 and is
  // stopped here from being sent.
  if (!IsNetworkNumber(network_)) return Abort(error, AbortReason::other, "invalid network number");
  return WriteNetwork(output, network_, static_cast<uint8_t>(flag_));
}

bool BACnetNetworkNumberIs::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    added["networkNumber"] = std::to_string(network_);
    added["flag"] = flag_ == Flag::configured ? "configured" : "learned";
    return true;
  });
}

}  // namespace QVRBACnetStack

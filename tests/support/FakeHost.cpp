/*
 * Plays the application and the network around a stack under test. Properties come from a map that
 * tests fill with Serve, and frames go in through a queue and come out in a list of sent ones.
 * Each received frame is followed by ticks until the stack is idle, so an answer can be read as
 * soon as the call returns. Request, Read and Write add the headers, find the matching answer and
 * reduce it to a short string. A device has to be added before its ports, and the main IP port
 * before frames are received through the NPDU helpers.
 */
#include "support/FakeHost.h"

#include <gtest/gtest.h>

#include "stack/apdu/BACnetPDU.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/network/BACnetNPDU.h"
#include "support/Coding.h"

namespace QVRBACnetStack {
namespace {

// The BVLL header is the type, the function and a two-octet length.
constexpr size_t kBvllHeaderLength = 4;
// PDU type, invoke ID and service choice. An error PDU starts with the same three octets.
constexpr size_t kAckHeaderLength = 3;

Octets NpduOf(const FakeHost::Frame& frame) {
  const bool forwarded = BvllFunction{frame.octets.at(1)} == BvllFunction::forwardedNpdu;
  // A forwarded NPDU carries the address of its originator between the header and the NPDU, so
  // that is skipped as well. The result is a view into the frame and is valid only as long as the
  // frame is.
  return Octets(frame.octets).subspan(kBvllHeaderLength + (forwarded ? kIpv4MacLength : 0));
}

// Empty for a frame without one.
Octets ApduOf(const FakeHost::Frame& frame) {
  BACnetStackErrorContainer error;
  const size_t length = BACnetNPDU().Decode(NpduOf(frame), error);
  // The decoded length is that of the NPDU header, so the APDU starts right after it.
  return length == 0 ? Octets{} : NpduOf(frame).subspan(length);
}

std::string Join(const std::vector<FakeHost::Frame>& frames, Octets (*part)(const FakeHost::Frame&)) {
  std::string text;
  for (const FakeHost::Frame& frame : frames) {
    // Frames for which the part is empty leave no trace, not even a separator.
    if (const Octets octets = part(frame); !octets.empty()) text += (text.empty() ? "" : " | ") + ToHex(octets);
  }
  return text;
}

template <class Primitive>
std::string ContextHex(Primitive value, uint8_t tagNumber) {
  // The value is a copy, so setting the tag does not touch the caller's primitive.
  value.SetContextTagNumber(tagNumber);
  return Encoded(value);
}

// A service's own error form opens with a tag around the class and the code.
std::string DescribeError(Octets body) {
  constexpr uint8_t kOpeningTag0 = 0x0E;
  if (body.front() == kOpeningTag0) body = body.subspan(1);
  BACnetStackErrorContainer error;
  BACnetPrimitiveENUM errorClass;
  BACnetPrimitiveENUM code;
  // The inner Decode must run first, as its length tells where the code starts. 91 02 91 20 gives
  // "error 2/32", and so does the same body inside 0E and 0F, whose closing tag is simply not
  // read.
  code.Decode(body.subspan(errorClass.Decode(body, error)), error);
  return "error " + std::to_string(errorClass.GetValue()) + "/" + std::to_string(code.GetValue());
}

std::string DescribeAnswer(Octets apdu) {
  switch (PduTypeOf(apdu.front())) {
    case PduType::simpleAck:
      return "ok";
    case PduType::complexAck:
      return ToHex(apdu.subspan(kAckHeaderLength));
    case PduType::error:
      return DescribeError(apdu.subspan(kAckHeaderLength));
    case PduType::reject:
      // Reject and abort PDUs have no service choice; their third octet is the reason.
      return "reject " + std::to_string(apdu[2]);
    default:
      return "abort " + std::to_string(apdu[2]);
  }
}

bool Lend(Octets value, LentBuffer& buffer) {
  // The length is that of the whole value even when less is copied: 6 octets lent to a room of 4
  // report 6 and copy 4, so the reader can tell that the value did not fit.
  buffer.length = static_cast<uint32_t>(value.size());
  std::copy_n(value.begin(), std::min(value.size(), buffer.room.size()), buffer.room.begin());
  return true;
}

}  // namespace

std::string PropertyReferenceHex(BACnetObjectIdentifier object, PropertyId property, std::optional<uint32_t> index) {
  // The tags are those of a ReadProperty request. Present value of analog input 1 becomes 0C 00 00
  // 00 01 19 55, and index 3 would add 29 03.
  std::string hex = ContextHex(BACnetPrimitiveObjectIdentifier(object), 0) + " " +
                    ContextHex(BACnetPrimitiveUINT(static_cast<uint32_t>(property)), 1);
  if (index) hex += " " + ContextHex(BACnetPrimitiveUINT(*index), 2);
  return hex;
}

FakeHost::FakeHost() {
  // The callbacks capture this, so they stay bound to this very object and must not be called
  // after it is gone.
  callbacks.CallbackGetSystemTime = [this] { return now; };
  callbacks.CallbackSendMessageForPort = [this](Octets message, Octets peer, uint32_t port, bool broadcast) -> size_t {
    // Returning 0 reports a failed send, and the frame is not recorded.
    if (sendsFail) return 0;
    sent.push_back({{message.begin(), message.end()}, {peer.begin(), peer.end()}, port, broadcast});
    return message.size();
  };
  callbacks.CallbackReceiveMessageForPort = [this](ReceivedFrame& room) -> size_t {
    // Zero tells the stack that no frame is waiting.
    if (waiting_.empty()) return 0;
    const Frame frame = std::move(waiting_.front());
    waiting_.pop_front();
    std::copy_n(frame.octets.begin(), std::min(frame.octets.size(), room.message.size()), room.message.begin());
    std::ranges::copy(frame.peer, room.source.begin());
    std::ranges::copy(frame.localEndpoint, room.localEndpoint.begin());
    room.sourceLength = static_cast<uint8_t>(frame.peer.size());
    room.localEndpointLength = static_cast<uint8_t>(frame.localEndpoint.size());
    room.networkPortInstance = frame.port;
    // The full size is returned even if the room took less, so an oversized frame is visible as
    // such.
    return frame.octets.size();
  };
  RegisterGetCallbacks();
}

// Setting up

BACnetDBDevice& FakeHost::AddDevice(uint32_t instance) {
  EXPECT_TRUE(stack.AddDevice(instance));
  for (uint32_t bit = 0; bit < kServicesSupportedBitCount; ++bit) {
    const ServicesSupported service{bit};
    // Only services compiled into the stack are switched on, so the same tests can set up a device
    // in a reduced build.
    if (BACnetInterface::IsServiceExecutionCompiled(service)) stack.SetServiceEnabled(instance, service, true);
  }
  return Device();
}

void FakeHost::AddIpPort(uint32_t port, uint16_t network, std::string_view address) {
  const BACnetObjectIdentifier object(ObjectType::networkPort, port);
  const std::vector<uint8_t> mac = Hex(address);
  // The address is four host octets followed by the UDP port in big-endian order, so a final BA C0
  // means port 47808. The properties are served before the port is added, so that a read made
  // during the adding finds them.
  Serve(object, PropertyId::ipAddress, std::vector(mac.begin(), mac.begin() + kIpv4HostLength));
  Serve(object, PropertyId::bacnetIpUdpPort, ReadBigEndian(Octets(mac).subspan(kIpv4HostLength)));
  Serve(object, PropertyId::ipSubnetMask, Hex("FF FF FF 00"));
  // ReceiveNpdu later uses this as the local endpoint of unicast frames.
  if (port == kIpPort) ownAddress_ = address;
  // A port on the local network has no number to vouch for, so its quality is unknown; another
  // number counts as configured.
  const auto quality = network == kLocalNetwork ? NetworkNumberQuality::unknown : NetworkNumberQuality::configured;
  EXPECT_TRUE(stack.AddNetworkPortObjectWithNetworkNumber(Device().GetDeviceInstance(), port, NetworkType::ipv4,
                                                          ProtocolLevel::bacnetApplication, network, quality));
}

BACnetDBDevice& FakeHost::AddIpDevice(uint32_t instance, std::string_view address) {
  AddDevice(instance);
  AddIpPort(kIpPort, kLocalNetwork, address);
  return Device();
}

// This is the database's default device, whichever instance was added last, and one must exist
// because the pointer is dereferenced.
BACnetDBDevice& FakeHost::Device() { return *stack.GetDatabase().GetDefaultDevice(); }

// The host's properties

void FakeHost::Serve(BACnetObjectIdentifier object, PropertyId property, Value value, std::optional<uint32_t> index) {
  // Serving the same address again replaces the value. A property without an index and the same
  // property with one are separate entries.
  served_[{object, property, index}] = std::move(value);
}

template <class Stored>
const Stored* FakeHost::Find(const PropertyAddress& address, ErrorCode& error) const {
  const auto entry = served_.find({address.object, address.property, address.arrayIndex});
  if (entry == served_.end()) return nullptr;
  // A stored ErrorCode is a refusal: it fills in the error, and the lookup for an ordinary type
  // then yields null. A value stored under a different type also yields null, but leaves the error
  // alone.
  if (const auto* refusal = std::get_if<ErrorCode>(&entry->second)) error = *refusal;
  return std::get_if<Stored>(&entry->second);
}

void FakeHost::RegisterGetCallbacks() {
  // One generic lambda serves several callbacks, because the type looked up is deduced from the
  // value parameter of each.
  const auto plain = [this]<class Plain>(const PropertyAddress& address, Plain& value, ErrorCode& error) {
    const Plain* stored = Find<Plain>(address, error);
    if (stored) value = *stored;
    return stored != nullptr;
  };
  callbacks.CallbackGetPropertyBool = plain;
  callbacks.CallbackGetPropertyUInt = plain;
  callbacks.CallbackGetPropertyInt = plain;
  callbacks.CallbackGetPropertyReal = plain;
  callbacks.CallbackGetPropertyDouble = plain;
  callbacks.CallbackGetPropertyDate = plain;
  callbacks.CallbackGetPropertyTime = plain;
  callbacks.CallbackGetPropertyEnum = [this](const PropertyAddress& address, uint32_t& value, ErrorCode& error) {
    // Enumerated values have a wrapper type of their own, since a bare uint32_t would be looked up
    // like an unsigned property.
    const auto* stored = Find<Enumerated>(address, error);
    if (stored) value = stored->value;
    return stored != nullptr;
  };
  callbacks.CallbackGetPropertyObjectIdentifier = [this](const auto& address, HostObjectIdentifier& value,
                                                         auto& error) {
    const auto* stored = Find<BACnetObjectIdentifier>(address, error);
    if (stored) value = {stored->GetObjectType(), stored->GetInstance()};
    return stored != nullptr;
  };
  callbacks.CallbackGetPropertyCharString = [this](const PropertyAddress& address, LentBuffer& text, ErrorCode& error) {
    const auto* stored = Find<std::string>(address, error);
    // Lend is reached only when something was found; its constant true then becomes the answer.
    return stored && Lend(AsOctets(*stored), text);
  };
  callbacks.CallbackGetPropertyOctetString = [this](const PropertyAddress& address, LentBuffer& octets,
                                                    ErrorCode& error) {
    const auto* stored = Find<std::vector<uint8_t>>(address, error);
    return stored && Lend(*stored, octets);
  };
  callbacks.CallbackGetPropertyBitString = [this](const PropertyAddress& address, LentBuffer& bits, ErrorCode& error) {
    // Bits keeps bit strings apart from octet strings, which are stored as plain vectors of
    // octets.
    const auto* stored = Find<Bits>(address, error);
    return stored && Lend(stored->bits, bits);
  };
}

bool FakeHost::Store(const PropertyAddress& address, Value value, uint8_t priority, ErrorCode& error) {
  // Serving an ErrorCode for a property therefore refuses writes to it as well as reads, and the
  // refused write is not recorded.
  if (Find<ErrorCode>(address, error)) return false;
  // The record takes a copy before the value is moved into the map. Later reads return the written
  // value; the priority is only recorded and does not decide which value wins.
  writes.push_back({address, value, priority});
  Serve(address.object, address.property, std::move(value), address.arrayIndex);
  return true;
}

void FakeHost::AcceptWrites() {
  // Wraps a conversion into a set callback. The conversion and this are captured by value, so the
  // callbacks remain usable after this function has returned.
  const auto storing = [this](auto convert) {
    return [this, convert](const PropertyAddress& address, auto value, uint8_t priority, ErrorCode& error) {
      return Store(address, convert(value), priority, error);
    };
  };
  const auto plain = storing([](auto value) { return value; });
  callbacks.CallbackSetPropertyBool = plain;
  callbacks.CallbackSetPropertyUInt = plain;
  callbacks.CallbackSetPropertyInt = plain;
  callbacks.CallbackSetPropertyReal = plain;
  callbacks.CallbackSetPropertyDouble = plain;
  callbacks.CallbackSetPropertyDate = plain;
  callbacks.CallbackSetPropertyTime = plain;
  callbacks.CallbackSetPropertyEnum = storing([](uint32_t value) { return Enumerated{value}; });
  // The text handed in is borrowed, so it is copied into a string of its own before it is stored.
  callbacks.CallbackSetPropertyCharString = storing([](HostText value) { return std::string(value.text); });
  callbacks.CallbackSetPropertyOctetString =
      storing([](Octets value) { return std::vector(value.begin(), value.end()); });
  callbacks.CallbackSetPropertyBitString = storing([](Octets value) { return Bits{{value.begin(), value.end()}}; });
  callbacks.CallbackSetPropertyObjectIdentifier =
      storing([](HostObjectIdentifier value) { return BACnetObjectIdentifier(value.type, value.instance); });
  // A null write has no value parameter and so cannot use the wrapper above; it is stored as
  // monostate.
  callbacks.CallbackSetPropertyNull = [this](const PropertyAddress& address, uint8_t priority, ErrorCode& error) {
    return Store(address, std::monostate(), priority, error);
  };
}

// Time

void FakeHost::Run() {
  constexpr int kMostBusyTicks = 1000;
  int busyTicks = 0;
  while (!waiting_.empty()) stack.Tick();
  // Only ticks that report work are counted, because the first idle one ends the loop. Reaching
  // 1000 also ends it and fails the check below, so a stack that never rests cannot hang the test
  // here.
  while (stack.Tick() && ++busyTicks < kMostBusyTicks) {
  }
  EXPECT_LT(busyTicks, kMostBusyTicks) << "the stack does not come to rest";
}

void FakeHost::Advance(uint64_t seconds) {
  for (; seconds > 0; --seconds) {
    // Time moves one second at a time with a full run after each, so something due after 2 seconds
    // is handled at second 2 even in an advance of 10.
    ++now;
    Run();
  }
}

// Frames

void FakeHost::Receive(Frame frame) {
  waiting_.push_back(std::move(frame));
  Run();
}

void FakeHost::ReceiveIp(std::string_view hex, std::string_view peer, std::string_view local, uint32_t port) {
  Receive({.octets = Hex(hex), .peer = Hex(peer), .port = port, .localEndpoint = Hex(local)});
}

void FakeHost::ReceiveNpdu(std::string_view npdu, bool broadcast) {
  std::vector<uint8_t> header = Hex(broadcast ? "81 0B 00 00" : "81 0A 00 00");
  // The length covers the header too: an NPDU of 8 octets gives 12, written as 00 0C.
  WriteBigEndian(MutableOctets(header).last(2), kBvllHeaderLength + Hex(npdu).size());
  ReceiveIp(ToHex(header) + " " + std::string(npdu), kPeerIpAddress, broadcast ? kIpBroadcastAddress : ownAddress_);
}

std::string FakeHost::TakeNpdus() { return Join(TakeSent(), NpduOf); }
std::string FakeHost::TakeApdus() { return Join(TakeSent(), ApduOf); }

std::string FakeHost::AskNpdu(std::string_view npdu, bool broadcast) {
  ReceiveNpdu(npdu, broadcast);
  return TakeNpdus();
}

std::string FakeHost::Ask(std::string_view apdu, bool broadcast) {
  // Version 1 with a control octet of 0: no reply is expected. Request sends 04 instead, which
  // asks for one.
  ReceiveNpdu("01 00 " + std::string(apdu), broadcast);
  return TakeApdus();
}

std::string FakeHost::Request(ConfirmedService service, std::string_view parameters) {
  const uint8_t invokeId = ++nextInvokeId_;
  // The first octet is an unsegmented confirmed request that does not accept a segmented response,
  // which is why the answer can be read with a fixed three-octet header.
  const uint8_t header[] = {0x00, 0x05, invokeId, static_cast<uint8_t>(service)};
  ReceiveNpdu("01 04 " + ToHex(header) + " " + std::string(parameters), /*broadcast=*/false);
  // Other frames may have been sent as well. The port is tested first because ApduOf expects an IP
  // frame, and the size before the octets are indexed. The type test passes over requests that the
  // stack itself sends with the same invoke ID.
  const auto answer = std::ranges::find_if(sent, [&](const Frame& frame) {
    const Octets apdu = frame.port == kIpPort ? ApduOf(frame) : Octets{};
    return apdu.size() >= kAckHeaderLength && PduTypeOf(apdu[0]) >= PduType::simpleAck && apdu[1] == invokeId;
  });
  if (answer == sent.end()) return "no answer";
  // The description is made before the erase, since the APDU is a view into that frame. Other sent
  // frames stay in the list for the test to inspect.
  std::string description = DescribeAnswer(ApduOf(*answer));
  sent.erase(answer);
  return description;
}

std::string FakeHost::Read(BACnetObjectIdentifier object, PropertyId property, std::optional<uint32_t> index) {
  const std::string reference = PropertyReferenceHex(object, property, index);
  const std::string answer = Request(ConfirmedService::readProperty, reference);
  // Only an acknowledged read ends with the closing tag 3F. Results such as "error 2/32" or "no
  // answer" are passed on unchanged.
  if (!answer.ends_with(" 3F")) return answer;
  const std::vector<uint8_t> results = Hex(answer);
  // The answer repeats the reference before the value, so its length is skipped, then the brackets
  // 3E and 3F are dropped. With a 7-octet reference, 3E 44 42 D2 00 00 3F is left and 44 42 D2 00
  // 00 is returned.
  const Octets bracketed = Octets(results).subspan(Hex(reference).size());
  return ToHex(bracketed.subspan(1, bracketed.size() - 2));
}

std::string FakeHost::Write(BACnetObjectIdentifier object, PropertyId property, std::string_view value,
                            std::optional<uint8_t> priority, std::optional<uint32_t> index) {
  // The value must already be encoded with its application tag; it goes between 3E and 3F. A
  // priority of 8 adds 49 08, and without one the member is left out.
  std::string parameters = PropertyReferenceHex(object, property, index) + " 3E " + std::string(value) + " 3F";
  if (priority) parameters += " " + ContextHex(BACnetPrimitiveUINT(*priority), 4);
  return Request(ConfirmedService::writeProperty, parameters);
}

}  // namespace QVRBACnetStack

#pragma once

#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "stack/api/BACnetInterface.h"
#include "support/Hex.h"

namespace QVRBACnetStack {

// A stack with everything around it faked: the clock, the wire, and the properties that a host serves. Hex goes in and
// hex comes out.
//
//   FakeHost host;
//   host.AddIpDevice();
//   EXPECT_EQ(host.Read(FakeHost::kDeviceObject, PropertyId::objectType), "91 08");
//   EXPECT_EQ(host.Ask("00 05 01 23"), "60 01 09");
class FakeHost {
 public:
  static constexpr uint32_t kDevice = 389022;
  static constexpr BACnetObjectIdentifier kDeviceObject{ObjectType::device, kDevice};
  static constexpr uint32_t kIpPort = 1;
  static constexpr std::string_view kOwnIpAddress = "C0 A8 01 0A BA C0";
  static constexpr std::string_view kPeerIpAddress = "C0 A8 01 14 BA C0";
  static constexpr std::string_view kIpBroadcastAddress = "C0 A8 01 FF BA C0";

  struct Frame {
    std::string Hex() const { return ToHex(octets); }

    std::vector<uint8_t> octets;
    std::vector<uint8_t> peer;  // the connection string that it came from, or goes to
    uint32_t port = kIpPort;
    bool broadcast = false;
    std::vector<uint8_t> localEndpoint = {};
  };

  struct Enumerated {
    uint32_t value;
  };
  struct Bits {
    std::vector<uint8_t> bits;
  };
  // Text is a string, an OCTET STRING a vector; monostate is NULL. An ErrorCode makes the host refuse with it.
  using Value = std::variant<std::monostate, bool, uint32_t, int32_t, float, double, Enumerated, std::string,
                             std::vector<uint8_t>, Bits, HostDate, HostTime, BACnetObjectIdentifier, ErrorCode>;

  struct HostWrite {
    PropertyAddress address;
    Value value;
    uint8_t priority = 0;
  };

  // Registers the frame, clock and get callbacks. Any entry of `callbacks` may be replaced afterwards.
  FakeHost();

  // Setting up

  // With every service that the stack executes.
  BACnetDBDevice& AddDevice(uint32_t instance = kDevice);
  void AddIpPort(uint32_t port = kIpPort, uint16_t network = 0, std::string_view address = kOwnIpAddress);
  BACnetDBDevice& AddIpDevice(uint32_t instance = kDevice, std::string_view address = kOwnIpAddress);
  BACnetDBDevice& Device();
  void Serve(BACnetObjectIdentifier object, PropertyId property, Value value, std::optional<uint32_t> index = {});
  // Registers the set callbacks: each write is noted in `writes`, and served from then on.
  void AcceptWrites();

  // Time

  // Ticks until the stack has taken every waiting frame and has nothing more to do.
  void Run();
  // Runs once in every second.
  void Advance(uint64_t seconds);

  // Frames

  void Receive(Frame frame);
  // For the next tick to take; nothing runs yet.
  void Queue(Frame frame) { waiting_.push_back(std::move(frame)); }
  // A whole BACnet/IP frame.
  void ReceiveIp(std::string_view hex, std::string_view peer = kPeerIpAddress, std::string_view local = kOwnIpAddress,
                 uint32_t port = kIpPort);
  std::vector<Frame> TakeSent() { return std::exchange(sent, {}); }

  // Over BACnet/IP. These answer all that was sent since the last take, several joined by " | ".

  std::string TakeNpdus();
  std::string TakeApdus();
  std::string AskNpdu(std::string_view npdu, bool broadcast = false);
  std::string Ask(std::string_view apdu, bool broadcast = false);
  // The value in hex, or "error 2/32", "reject 4", "abort 0". Other frames that the request causes stay to be taken.
  std::string Read(BACnetObjectIdentifier object, PropertyId property, std::optional<uint32_t> index = {});
  // "ok", or the refusal in the same form.
  std::string Write(BACnetObjectIdentifier object, PropertyId property, std::string_view value,
                    std::optional<uint8_t> priority = {}, std::optional<uint32_t> index = {});
  // Any confirmed service: "ok", the results in hex, or the refusal.
  std::string Request(ConfirmedService service, std::string_view parameters);

  BACnetInterface stack;
  BACnetStackCallbacks& callbacks = stack.GetCallbacks();
  uint64_t now = 1'714'564'800;  // Wednesday 2024-05-01 12:00:00 UTC
  std::vector<Frame> sent;
  bool sendsFail = false;
  std::vector<HostWrite> writes;

 private:
  using PropertyKey = std::tuple<BACnetObjectIdentifier, PropertyId, std::optional<uint32_t>>;

  void RegisterGetCallbacks();
  template <class Stored>
  const Stored* Find(const PropertyAddress& address, ErrorCode& error) const;
  bool Store(const PropertyAddress& address, Value value, uint8_t priority, ErrorCode& error);
  void ReceiveNpdu(std::string_view npdu, bool broadcast);

  std::deque<Frame> waiting_;
  std::map<PropertyKey, Value> served_;
  std::string ownAddress_{kOwnIpAddress};
  uint8_t nextInvokeId_ = 0;
};

// "0C 02 05 EF 9E 19 4B" and so on: the fields [0], [1] and [2] with which most requests name a property.
std::string PropertyReferenceHex(BACnetObjectIdentifier object, PropertyId property,
                                 std::optional<uint32_t> index = {});

}  // namespace QVRBACnetStack

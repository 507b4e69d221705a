#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "stack/encoding/BACnetObjectIdentifier.h"
#include "stack/encoding/ErrorCodes.h"
#include "stack/encoding/Octets.h"
#include "stack/encoding/PropertyId.h"

// The plain records in which values cross between the stack and its host. Views last only as long as the call.
namespace QVRBACnetStack {

// "No Network Port". The stack has several kinds of data link, so it is refused wherever a port must be resolved.
inline constexpr uint32_t BACNET_NETWORK_PORT_DEFAULT = BACnetObjectIdentifier::kNoInstance;

// The longest connection string or URI.
inline constexpr size_t kMaxConnectionStringLength = 255;

// The room that the stack lends for one received frame. The host fills in the lengths and the port.
struct ReceivedFrame {
  MutableOctets message;
  MutableOctets source;         // the peer's connection string
  MutableOctets localEndpoint;  // where the frame arrived
  uint8_t sourceLength = 0;
  uint8_t localEndpointLength = 0;
  uint32_t networkPortInstance = BACNET_NETWORK_PORT_DEFAULT;
};

// The other side of an exchange.
struct PeerFields {
  Octets connectionString;
  uint32_t networkPortInstance = BACNET_NETWORK_PORT_DEFAULT;
  uint16_t network = 0;  // 0 for a peer on the local network
  Octets address;        // its MAC on that network
};

struct PropertyAddress {
  uint32_t deviceInstance = 0;
  BACnetObjectIdentifier object;
  PropertyId property{};
  std::optional<uint32_t> arrayIndex = {};
};

// 255 leaves a field unspecified.
struct HostDate {
  uint8_t yearsSince1900 = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  uint8_t weekday = 0;
};

struct HostTime {
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint8_t hundredths = 0;
};

struct HostObjectIdentifier {
  ObjectType type{};
  uint32_t instance = 0;
};

struct HostText {
  std::string_view text;
  uint8_t characterSet = 0;
};

// A buffer that the stack lends and the host fills: octets, text, or bits at one octet each. The stack checks
// `length` against the room.
struct LentBuffer {
  MutableOctets room;
  uint32_t length = 0;
  uint8_t characterSet = 0;  // of a text
};

struct HostLightingCommand {
  uint32_t operation = 0;
  std::optional<float> targetLevel;
  std::optional<float> rampRate;
  std::optional<float> stepIncrement;
  std::optional<uint32_t> fadeTime;
  std::optional<uint32_t> priority;
};

struct HostAuthenticationFactorFormat {
  uint32_t formatType = 0;
  std::optional<uint32_t> vendorId;
  std::optional<uint32_t> vendorFormat;
};

struct HostLandingCall {
  enum class Command : uint8_t { none = 0, direction = 1, destination = 2 };

  uint8_t floorNumber = 0;
  Command command = Command::none;
  uint32_t direction = 0;
  uint8_t destination = 0;
};

// What a Load Control object asks of the host, and what the host makes of it.
struct HostShedRequest {
  uint8_t levelChoice = 0;  // 0 percent, 1 level, 2 amount
  double requestedValue = 0;
  uint32_t dutyWindow = 0;
};

struct HostShedAnswer {
  double expectedValue = 0;
  double actualValue = 0;
  bool compliant = true;
};

// A file read with stream access.
struct FileRead {
  int32_t start = 0;
  uint32_t requestedCount = 0;
  MutableOctets room;
  uint32_t length = 0;
  bool endOfFile = false;
};

// A file read with record access. The records stand one after the other in `room`.
struct FileRecordRead {
  int32_t start = 0;
  uint32_t requestedCount = 0;
  MutableOctets room;
  std::span<uint32_t> recordLengths;
  uint32_t recordCount = 0;
  bool endOfFile = false;
};

struct ErrorAnswer {
  ErrorClass errorClass{};
  ErrorCode errorCode{};
};

// The property that an error is about.
struct ErrorDetail {
  BACnetObjectIdentifier object;
  PropertyId property{};
};

// The state machines of a BACnet/SC port that report their changes.
enum class SCStateMachine : uint8_t { hubConnectorMachine, hubConnectorState, initiatingPeer, websocketStatus };

}  // namespace QVRBACnetStack

// BACnet/SC's status values and a node's settings with each allocation failing in turn: each setter, given a value that
// it takes and one that it refuses, leaves the value as it does with every allocation succeeding.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/datalink/sc/connector/BACnetSCNodeSettings.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/Sweep.h"
#include "stack/types/sc/BACnetSCDirectConnection.h"
#include "stack/types/sc/BACnetSCFailedConnectionRequest.h"
#include "stack/types/sc/BACnetSCHubConnection.h"
#include "stack/types/sc/BACnetSCHubFunctionConnection.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

class SecureConnectDoorsSweep : public OutOfMemory {};

// A value taken through its steps: what each step answered, and what the value then encodes, must be what they are
// with every allocation succeeding.
template <class Value>
Operation Stepping(std::string name, std::vector<std::function<bool(Value&)>> steps) {
  const auto whole = std::make_shared<std::optional<std::string>>();
  return {std::move(name), [steps, whole] {
            auto value = std::make_shared<Value>();
            auto answers = std::make_shared<std::string>();
            return Trial{[value, steps, answers] {
                           for (const auto& step : steps) {
                             const bool isDone = step(*value);
                             const FailingAllocator::Pause pause;
                             *answers += isDone ? '1' : '0';
                           }
                         },
                         [value, answers, whole]() -> std::string {
                           const std::string now =
                               *answers + (value->IsValid() ? " valid " : " invalid ") + ToHex(EncodingOf(*value));
                           if (!whole->has_value()) *whole = now;
                           return now == **whole ? std::string() : "left " + now + " where it leaves " + **whole;
                         }};
          }};
}

const BACnetDateTime kNoon(1767268800, 0);

// The steps that the three connection statuses share, in their own order.
template <class Status>
std::vector<std::function<bool(Status&)>> StatusSteps(std::function<bool(Status&, SCConnectionState)> setState) {
  return {
      [setState](Status& status) { return setState(status, SCConnectionState::connected); },
      [](Status& status) { return status.SetConnectTimestamp(kNoon); },
      [](Status& status) { return status.SetConnectTimestamp(BACnetSCConnectionStatus::GetUnspecifiedDateTime()); },
      [](Status& status) { return status.SetDisconnectTimestamp(BACnetDateTime()); },
      [](Status& status) { return status.SetDisconnectTimestamp(kNoon); },
      // Refused: no such state.
      [setState](Status& status) { return setState(status, SCConnectionState{9}); },
      [setState](Status& status) { return setState(status, SCConnectionState::failedToConnect); },
      [](Status& status) { return status.SetError(ErrorClass::communication, ErrorCode::nodeDuplicateVmac); },
      [](Status& status) {
        status.Reset();
        return true;
      },
  };
}

TEST_F(SecureConnectDoorsSweep, StatusValuesAndSettings) {
  Sweep([] {
    std::vector<Operation> operations = {
        Stepping<BACnetSCHubConnection>(
            "the setters of a BACnetSCHubConnection",
            StatusSteps<BACnetSCHubConnection>([](BACnetSCHubConnection& status, SCConnectionState state) {
              return status.SetConnectionState(state);
            })),
        Stepping<BACnetSCDirectConnection>(
            "the setters of a BACnetSCDirectConnection",
            StatusSteps<BACnetSCDirectConnection>([](BACnetSCDirectConnection& status, SCConnectionState state) {
              return status.SetConnectionState(state);
            })),
    };
    std::vector<std::function<bool(BACnetSCHubFunctionConnection&)>> hubFunction =
        StatusSteps<BACnetSCHubFunctionConnection>([](BACnetSCHubFunctionConnection& status, SCConnectionState state) {
          return status.SetConnectionState(state);
        });
    hubFunction.push_back([](BACnetSCHubFunctionConnection& status) {
      status.SetAsValid();
      return true;
    });
    operations.push_back(Stepping("the setters of a BACnetSCHubFunctionConnection", hubFunction));
    operations.push_back(Stepping<BACnetSCFailedConnectionRequest>(
        "the setters of a BACnetSCFailedConnectionRequest",
        {[](BACnetSCFailedConnectionRequest& request) { return request.SetTimestamp(kNoon); },
         [](BACnetSCFailedConnectionRequest& request) { return request.SetTimestamp(BACnetDateTime()); },
         [](BACnetSCFailedConnectionRequest& request) {
           return request.SetError(ErrorClass::communication, ErrorCode::tcpConnectTimeout);
         },
         [](BACnetSCFailedConnectionRequest& request) { return request.GetTypeName().empty(); },
         [](BACnetSCFailedConnectionRequest& request) {
           request.Reset();
           return true;
         }}));
    // Each timer and limit of a node's settings, within its bounds and beyond them.
    operations.push_back({"the setters of a node's settings", [] {
                            auto settings = std::make_shared<BACnetSCNodeSettings>();
                            auto answers = std::make_shared<std::string>();
                            return Trial{[settings, answers] {
                                           BACnetSCNodeSettings& set = *settings;
                                           const bool done[] = {
                                               set.SetConnectTimeout(5),
                                               set.SetConnectTimeout(301),
                                               set.SetDisconnectTimeout(300),
                                               set.SetDisconnectTimeout(4),
                                               set.SetHeartbeatTimeout(3),
                                               set.SetHeartbeatTimeout(301),
                                               set.SetWebSocketConnectTimeout(60),
                                               set.SetWebSocketConnectTimeout(2),
                                               set.SetWebSocketReconnectTimeout(2),
                                               set.SetWebSocketReconnectTimeout(301),
                                               set.SetMaximumReconnectTimeout(600),
                                               set.SetMaximumReconnectTimeout(1),
                                               set.SetMaximumBVLCLength(1599),
                                               set.SetMaximumBVLCLength(70000),
                                               set.SetMaximumNPDULength(1400),
                                               set.SetMaximumNPDULength(6500),
                                           };
                                           const FailingAllocator::Pause pause;
                                           for (const bool isDone : done) *answers += isDone ? '1' : '0';
                                         },
                                         [settings, answers]() -> std::string {
                                           const BACnetSCNodeSettings& set = *settings;
                                           const std::string left =
                                               *answers + " " + std::to_string(set.GetConnectTimeout()) + " " +
                                               std::to_string(set.GetDisconnectTimeout()) + " " +
                                               std::to_string(set.GetHeartbeatTimeout()) + " " +
                                               std::to_string(set.GetWebSocketConnectTimeout()) + " " +
                                               std::to_string(set.GetWebSocketReconnectTimeout()) + " " +
                                               std::to_string(set.GetMaximumReconnectTimeout()) + " " +
                                               std::to_string(set.GetMaximumLengths().bvlc) + " " +
                                               std::to_string(set.GetMaximumLengths().npdu);
                                           // Refused beyond its bounds, clamped above what a frame may hold.
                                           const std::string expected =
                                               "1010101010100101 5 300 3 60 2 600 " +
                                               std::to_string(BACnetSCNodeSettings::kReceivableLengths.bvlc) + " " +
                                               std::to_string(BACnetSCNodeSettings::kReceivableLengths.npdu);
                                           return left == expected ? std::string() : "left " + left;
                                         }};
                          }});
    return operations;
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep

/*
 * Gives the network port tests a fake host with one IP device, and short calls to add ports, write
 * to them, command them and activate what is pending. Force and Command both go through host.Write
 * and return its answer as text, such as "ok" or "error 2/37". Values travel as hex text in BACnet
 * application encoding.
 */
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "stack/database/BACnetDBDevice.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/database/ports/NetworkPortActivation.h"
#include "support/FakeHost.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {

// A device that is reached through BACnet/IP port 1, on a host that takes writes and can be reinitialized.
class NetworkPortFixture : public testing::Test {
 protected:
  static constexpr BACnetObjectIdentifier kIpPort{ObjectType::networkPort, FakeHost::kIpPort};
  // Application tag 1 is Boolean and keeps its value in the length bits, so true is the single
  // octet 11.
  static constexpr std::string_view kTrue = "11";
  static constexpr std::string_view kFalse = "10";

  NetworkPortFixture() {
    host.AcceptWrites();
    host.callbacks.CallbackReinitializeDevice = [](auto&&...) { return true; };
  }

  // A port without a data link.
  BACnetObjectIdentifier AddPort(uint32_t instance, NetworkType type, uint16_t network = 0) {
    const NetworkPortParameters parameters{.networkNumber = network,
                                           .networkNumberQuality = NetworkNumberQuality::learned};
    EXPECT_TRUE(host.stack.GetDatabase().AddNetworkPortObject(FakeHost::kDevice, instance, type, parameters));
    return {ObjectType::networkPort, instance};
  }

  // Whether or not such a port would let it be written.
  std::string Force(BACnetObjectIdentifier port, PropertyId property, std::string_view value,
                    std::optional<uint32_t> index = {}) {
    device.SetPropertyEnabled(port, property, true);
    device.SetPropertyWritable(port, property, true);
    return host.Write(port, property, value, {}, index);
  }

  std::string Command(BACnetObjectIdentifier port, NetworkPortCommand command) {
    // 0x91 is application tag 9, enumerated, with one octet of content.
    const uint8_t value[] = {0x91, static_cast<uint8_t>(command)};
    return host.Write(port, PropertyId::command, ToHex(value));
  }

  bool IsPending(BACnetObjectIdentifier port) { return host.Read(port, PropertyId::changesPending) == kTrue; }
  bool Activate() { return host.stack.ActivateNetworkPortPendingChanges(FakeHost::kDevice, kEveryNetworkPort); }

  // The order matters: device refers into host and needs it built first, and log outlives them
  // both.
  LogCapture log;
  FakeHost host;
  BACnetDBDevice& device = host.AddIpDevice();
};

}  // namespace QVRBACnetStack

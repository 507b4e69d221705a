#pragma once

#include <gmock/gmock.h>

#include "stack/database/BACnetDBDevice.h"
#include "support/FakeHost.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {

// Device 389022 on BACnet/IP with every service enabled. It holds Analog Input 1, "Bronze", at 21.5.
class ServiceTest : public testing::Test {
 protected:
  static constexpr BACnetObjectIdentifier kDevice = FakeHost::kDeviceObject;
  static constexpr BACnetObjectIdentifier kInput{ObjectType::analogInput, 1};

  struct Exchange {
    std::string request;
    std::string answer;
  };

  ServiceTest() {
    device.AddObject(kInput);
    host.Serve(kInput, PropertyId::objectName, std::string("Bronze"));
    host.Serve(kInput, PropertyId::presentValue, 21.5f);
    host.Serve(kDevice, PropertyId::vendorIdentifier, 7u);
    host.Run();
    host.TakeSent();
  }

  // Whole APDUs, one after the other. Several in answer are joined by " | ".
  void ExpectApdus(std::initializer_list<Exchange> exchanges) {
    for (const auto& [request, answer] : exchanges) EXPECT_EQ(host.Ask(request), answer) << "after " << request;
  }

  // The parameters of one service, and what FakeHost::Request makes of the answer.
  void ExpectAnswers(ConfirmedService service, std::initializer_list<Exchange> exchanges) {
    for (const auto& [request, answer] : exchanges) {
      EXPECT_EQ(host.Request(service, request), answer) << "after " << request;
    }
  }

  // " 41 41 41" and so on.
  static std::string Filler(size_t octets) { return " " + ToHex(std::vector<uint8_t>(octets, 0x41)); }

  LogCapture log;
  FakeHost host;
  BACnetDBDevice& device = host.AddIpDevice();
};

}  // namespace QVRBACnetStack

#pragma once

#include <gmock/gmock.h>

#include "stack/database/BACnetDBDevice.h"
#include "stack/encoding/primitives/Primitives.h"
#include "support/Coding.h"
#include "support/FakeHost.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {

// One light of the class `State`, on a host with a millisecond clock. Every property that a test names is enabled and
// writable.
template <class State>
class LightFixture : public testing::Test {
 protected:
  static constexpr BACnetObjectIdentifier kLight{State::kObjectType, 1};

  LightFixture() {
    host.callbacks.CallbackGetSystemTimeMilliseconds = [this] { return milliseconds; };
    host.Run();
  }

  std::string Read(PropertyId property, std::optional<uint32_t> index = {}) {
    device.SetPropertyEnabled(kLight, property, true);
    return host.Read(kLight, property, index);
  }
  std::string Write(PropertyId property, std::string_view value) {
    device.SetPropertyEnabled(kLight, property, true);
    device.SetPropertyWritable(kLight, property, true);
    return host.Write(kLight, property, value);
  }
  void Set(PropertyId property, std::string_view value) { ASSERT_EQ(Write(property, value), "ok"); }
  void Command(std::string_view value, uint8_t priority) {
    ASSERT_EQ(host.Write(kLight, PropertyId::presentValue, value, priority), "ok");
  }
  std::string Slot(uint32_t priority) { return Read(PropertyId::priorityArray, priority); }

  void WarnForFiveSeconds() {
    Set(PropertyId::blinkWarnEnable, "11");
    Set(PropertyId::egressTime, "21 05");
  }
  void Wait(uint64_t time) {
    milliseconds += time;
    host.Run();
  }

  LogCapture log;
  FakeHost host;
  uint64_t milliseconds = 0;
  BACnetDBDevice& device = host.AddIpDevice();
  State& light = *device.AddObjectWithState<State>(1);
  std::vector<int> blinks;
};

}  // namespace QVRBACnetStack

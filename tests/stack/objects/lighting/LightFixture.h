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

  // A Present_Value written at priority 17, and the slot writer that refuses it: none where nothing is written.
  template <class Value>
  struct OutOfRangePriority {
    std::optional<Value> value;
    const char* refusedBy;
  };
  // Each refusal is the line `refusal` under the writer named; a write that no writer refuses passes without a line.
  template <class Value>
  void ExpectRefusedBySlotWriters(std::initializer_list<OutOfRangePriority<Value>> cases, const std::string& refusal) {
    log.Take();
    for (const auto& [value, refusedBy] : cases) {
      bool blink = false;
      EXPECT_EQ(light.WritePresentValue(value, 17, blink, {}), refusedBy == nullptr);
      const std::string lines = log.Take();
      if (!refusedBy) {
        EXPECT_EQ(lines, "");
        continue;
      }
      EXPECT_THAT(lines, testing::HasSubstr(std::string("::QVRBACnetStack::") + refusedBy + "() in file: "));
      EXPECT_THAT(lines, testing::HasSubstr(refusal));
    }
  }

  LogCapture log;
  FakeHost host;
  uint64_t milliseconds = 0;
  BACnetDBDevice& device = host.AddIpDevice();
  State& light = *device.AddObjectWithState<State>(1);
  std::vector<int> blinks;
};

}  // namespace QVRBACnetStack

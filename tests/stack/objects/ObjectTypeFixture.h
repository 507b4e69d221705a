#pragma once

#include <gmock/gmock.h>

#include "stack/database/BACnetDBDevice.h"
#include "stack/encoding/primitives/Primitives.h"
#include "support/Coding.h"
#include "support/FakeHost.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {

// One object with a state, read and written by a peer. A test allows the writes that it tries,
// so that each refusal is the state's own. The clock stands at Wednesday 2024-05-01 12:00:00.
template <class State>
class ObjectTypeFixture : public testing::Test {
 protected:
  static constexpr BACnetObjectIdentifier kObject{State::kObjectType, 1};
  static constexpr BACnetObjectIdentifier kTarget{ObjectType::analogValue, 9};

  struct WriteCase {
    PropertyId property;
    std::string value;
    std::string answer;
    std::optional<uint32_t> index = {};
  };

  ObjectTypeFixture() {
    device.AddObject(kTarget);
    host.AcceptWrites();
  }

  void Allow(BACnetObjectIdentifier object, std::initializer_list<PropertyId> properties) {
    for (const PropertyId property : properties) {
      EXPECT_TRUE(device.SetPropertyEnabled(object, property, true) &&
                  device.SetPropertyWritable(object, property, true));
    }
  }

  std::string Read(PropertyId property, std::optional<uint32_t> index = {}) {
    return host.Read(kObject, property, index);
  }

  void Set(PropertyId property, std::string_view value, std::optional<uint32_t> index = {}) {
    EXPECT_EQ(host.Write(kObject, property, value, {}, index), "ok") << value;
  }

  // Each is refused, and leaves its property as it was.
  void ExpectRefused(std::initializer_list<WriteCase> cases) {
    for (const auto& [property, value, answer, index] : cases) {
      const std::string before = Read(property);
      EXPECT_EQ(host.Write(kObject, property, value, {}, index), answer) << value;
      EXPECT_EQ(Read(property), before) << value;
    }
  }

  void SetLocalDate(unsigned year, uint8_t month, uint8_t day) {
    device.SetPropertyEnabled(FakeHost::kDeviceObject, PropertyId::localDate, true);
    host.Serve(FakeHost::kDeviceObject, PropertyId::localDate, HostDate{uint8_t(year - 1900), month, day, 255});
  }

  // The REALs that reached the target's Present_Value since the last call.
  std::vector<float> TakeTargetWrites() {
    std::vector<float> values;
    for (const FakeHost::HostWrite& write : std::exchange(host.writes, {})) {
      if (write.address.object == kTarget) values.push_back(std::get<float>(write.value));
    }
    return values;
  }

  static std::string Real(float value) { return Encoded(BACnetPrimitiveREAL(value)); }

  LogCapture log;
  FakeHost host;
  BACnetDBDevice& device = host.AddIpDevice();
  State& state = *device.AddObjectWithState<State>(kObject.GetInstance());
};

}  // namespace QVRBACnetStack

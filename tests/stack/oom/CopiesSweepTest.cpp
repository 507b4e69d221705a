// The holders of values that are copied whole or not at all, run once with each of their allocations failing in turn
// (or a share of them, chosen by the seed that the run prints). A copy that memory could not hold comes back reset
// and invalid, with no exception: a setter that takes one answers false and leaves its holder as it was, a value that
// holds one is no valid copy, and an object that keeps one refuses the write or read that would make it.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/encoding/BACnetStackErrorContainer.h"
#include "stack/objects/life_safety/BACnetStackLifeSafetyObject.h"
#include "stack/objects/ports/BACnetStackNetworkPortMSTP.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/ObjectsInSweep.h"
#include "stack/oom/RouterInSweep.h"
#include "stack/oom/Sweep.h"
#include "stack/reporting/notification/BACnetStackNotificationForwarder.h"
#include "stack/types/addressing/BACnetAddress.h"
#include "stack/types/addressing/BACnetRecipient.h"
#include "stack/types/cov/BACnetCOVMultipleSubscription.h"
#include "stack/types/cov/BACnetCOVSubscription.h"
#include "stack/types/cov/BACnetEventNotificationSubscription.h"
#include "stack/types/cov/BACnetRecipientProcess.h"
#include "stack/types/references/BACnetObjectPropertyReference.h"
#include "stack/types/tables/BACnetDeviceAddressProxyTableEntry.h"
#include "stack/types/time/BACnetCalendarEntry.h"
#include "stack/types/time/BACnetSpecialEvent.h"
#include "support/FakeHost.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

class CopiesSweep : public OutOfMemory {};

// What a value shows: its encoding, or that it is not valid.
std::string Shown(const BACnetObjectBase& value) { return value.IsValid() ? ToHex(EncodingOf(value)) : "invalid"; }

// A setter called on a holder that holds something else, with an argument made beforehand: it answers true with the
// holder showing what the whole call made of it, or false with the holder as it was.
template <class Holder>
Operation Setting(std::string name, std::function<void(Holder&)> before, std::function<bool(Holder&)> set,
                  std::function<std::string(const Holder&)> show) {
  return Judged<std::pair<Holder, std::optional<bool>>>(
      std::move(name),
      [before] {
        auto made = std::make_shared<std::pair<Holder, std::optional<bool>>>();
        before(made->first);
        return made;
      },
      [set](auto& made) { made.second = set(made.first); },
      [show](auto& made) { return (made.second.value_or(false) ? "taken: " : "") + show(made.first); });
}

const BACnetAddress kAddress(5, Hex("C0 A8 01 1E BA C0"));
const BACnetAddress kOtherAddress(0, Hex("0A"));

BACnetRecipientProcess ProcessAt(const BACnetAddress& address, uint32_t process) {
  return {process, BACnetRecipient(address)};
}

// The setters that copy a value into their holder.
TEST_F(CopiesSweep, SettersTakeAWholeCopyOrNone) {
  Sweep([] {
    const auto entry = Given([] {
      auto made = std::make_shared<BACnetCalendarEntry>();
      EXPECT_TRUE(made->SetWeekNDay(5, 1, 3));
      return made;
    });
    const auto process = Given([] { return std::make_shared<BACnetRecipientProcess>(ProcessAt(kAddress, 7)); });
    const auto other = Given([] { return std::make_shared<BACnetRecipientProcess>(ProcessAt(kOtherAddress, 2)); });
    const BACnetObjectPropertyReference monitored(BACnetObjectIdentifier{ObjectType::analogValue, 1},
                                                  PropertyId::presentValue);
    return std::vector<Operation>{
        Setting<BACnetRecipient>(
            "a recipient that named a device given an address",
            [](BACnetRecipient& recipient) {
              EXPECT_TRUE(recipient.SetDevice({ObjectType::device, 7}));
            },
            [](BACnetRecipient& recipient) { return recipient.SetAddress(kAddress); }, Shown),
        Setting<BACnetDeviceAddressProxyTableEntry>(
            "a device address proxy entry given another address",
            [](BACnetDeviceAddressProxyTableEntry& proxy) { EXPECT_TRUE(proxy.SetAddress(kOtherAddress)); },
            [](BACnetDeviceAddressProxyTableEntry& proxy) { return proxy.SetAddress(kAddress); },
            [](const BACnetDeviceAddressProxyTableEntry& proxy) { return Shown(proxy.GetAddress()); }),
        Setting<BACnetSpecialEvent>(
            "a special event that named a calendar given a calendar entry",
            [](BACnetSpecialEvent& event) {
              EXPECT_TRUE(event.SetCalendarReference(ObjectType::calendar, 3));
              EXPECT_TRUE(event.SetEventPriority(10));
            },
            [entry](BACnetSpecialEvent& event) { return event.SetCalendarEntry(*entry); }, Shown),
        Setting<BACnetCOVSubscription>(
            "a COV subscription given another subscriber",
            [other, monitored](BACnetCOVSubscription& subscription) {
              EXPECT_TRUE(subscription.SetCovSubscription(*other, monitored, false, 60, std::nullopt));
            },
            [process, monitored](BACnetCOVSubscription& subscription) {
              return subscription.SetCovSubscription(*process, monitored, true, 120, std::nullopt);
            },
            Shown),
        Setting<BACnetCOVMultipleSubscription>(
            "a COV multiple subscription given its subscriber", [](BACnetCOVMultipleSubscription&) {},
            [process](BACnetCOVMultipleSubscription& subscription) {
              return subscription.SetCOVMultipleSubscription(*process, true, 120, 5);
            },
            Shown),
    };
  });
}

// A value copied, into a new one and over one that holds something else: valid only as a whole copy of its source.
template <class T>
Operation Copying(std::string name, std::shared_ptr<const T> source) {
  return {std::move(name), [source] {
            auto copy = std::make_shared<std::optional<T>>();
            auto over = std::make_shared<T>();
            return Trial{[source, copy, over] {
                           copy->emplace(*source);
                           *over = *source;
                         },
                         [source, copy, over]() -> std::string {
                           const FailingAllocator::Pause pause;
                           const std::string whole = Shown(*source);
                           for (const T* made : {copy->has_value() ? &**copy : nullptr, over.get()}) {
                             if (!made || !made->IsValid()) continue;
                             if (const std::string shown = Shown(*made); shown != whole) {
                               return "a valid copy shows " + shown + " where its source shows " + whole;
                             }
                           }
                           return std::string();
                         }};
          }};
}

// Values that hold a recipient, which holds an address.
TEST_F(CopiesSweep, HoldersOfARecipientCopiedWhole) {
  Sweep([] {
    const auto process = Given([] { return std::make_shared<const BACnetRecipientProcess>(ProcessAt(kAddress, 7)); });
    const auto subscription = Given([] {
      auto made = std::make_shared<BACnetEventNotificationSubscription>();
      BACnetStackErrorContainer error;
      EXPECT_GT(made->Decode(Hex("0E 1E 21 05 65 06 C0 A8 01 1F BA C0 1F 0F 19 03 29 00 39 02"), error), 0u);
      made->SetPendingSeconds(30);
      return std::const_pointer_cast<const BACnetEventNotificationSubscription>(made);
    });
    return std::vector<Operation>{
        Copying<BACnetRecipientProcess>("a recipient process copied", process),
        Copying<BACnetEventNotificationSubscription>("an event notification subscription copied", subscription),
    };
  });
}

constexpr BACnetObjectIdentifier kForwarder{ObjectType::notificationForwarder, kInstance};
constexpr BACnetObjectIdentifier kPoint{ObjectType::lifeSafetyPoint, kInstance};
constexpr BACnetObjectIdentifier kLight{ObjectType::binaryLightingOutput, kInstance};

// A peer's write, then, once `settle` has run, what the object shows: what the whole write made of it when the write
// was acknowledged, and that or what it showed before when it was not (a WritePropertyMultiple whose acknowledgement
// memory cannot hold is answered with an abort, its writes made).
Operation Writing(
    std::string name, ObjectType type, BACnetObjectIdentifier object, uint8_t service, std::string parameters,
    std::vector<PropertyId> shown, std::function<void(FakeHost&)> ready = [](FakeHost&) {},
    std::function<void(FakeHost&)> settle = [](FakeHost&) {}) {
  auto whole = std::make_shared<std::string>();
  return {std::move(name), [=] {
            const auto show = [object, shown](FakeHost& host) {
              std::string look;
              for (const PropertyId property : shown) look += " " + host.Read(object, property);
              return look;
            };
            std::shared_ptr<FakeHost> host;
            auto before = std::make_shared<std::string>();
            {
              const FailingAllocator::Pause pause;
              host = MakeDeviceWith(StateRowOf(type));
              ready(*host);
              *before = show(*host);
              host->Queue(FromAPeer(service, parameters));
            }
            return Trial{[host] { host->Run(); },
                         [=]() -> std::string {
                           const std::string answer = host->TakeApdus();
                           settle(*host);
                           const std::string after = show(*host);
                           if (IsRunWhole()) *whole = after;
                           if (after == *whole || (after == *before && !answer.starts_with("20 "))) return "";
                           return "answered \"" + answer + "\" and shows" + after + ", where it showed" + *before +
                                  " before and the whole write made it" + *whole;
                         }};
          }};
}

// The objects that keep a copy of what a peer writes, or of who wrote it.
TEST_F(CopiesSweep, ObjectsKeepAWholeCopyOrRefuse) {
  constexpr uint8_t kWriteProperty = 15;
  constexpr uint8_t kWritePropertyMultiple = 16;
  const auto accepting = [](FakeHost& host) {
    auto* point = dynamic_cast<BACnetStackLifeSafetyObject*>(host.Device().FindState(kPoint));
    ASSERT_NE(point, nullptr);
    point->SetAcceptedModes({LifeSafetyMode::off, LifeSafetyMode::on});
  };
  const std::string mode = PropertyReferenceHex(kPoint, PropertyId::mode);
  const std::string point = mode.substr(0, mode.find(" 19 "));
  Sweep([&] {
    return std::vector<Operation>{
        Writing("a Notification Forwarder's Subscribed_Recipients written", ObjectType::notificationForwarder,
                kForwarder, kWriteProperty,
                PropertyReferenceHex(kForwarder, PropertyId::subscribedRecipients) +
                    " 3E 0E 1E 21 05 65 06 C0 A8 01 1F BA C0 1F 0F 19 03 29 00 39 02 3F",
                {PropertyId::subscribedRecipients}),
        Writing("a Life Safety Point's Mode written by a peer", ObjectType::lifeSafetyPoint, kPoint, kWriteProperty,
                mode + " 3E 91 01 3F", {PropertyId::mode, PropertyId::valueSource}, accepting),
        Writing("a Life Safety Point's Mode written among several", ObjectType::lifeSafetyPoint, kPoint,
                kWritePropertyMultiple, point + " 1E 09 A0 2E 91 01 2F 1F", {PropertyId::mode, PropertyId::valueSource},
                accepting),
        // It is on at priority 8 and warns for 5 seconds before it goes off: at the end it is off at 8, by its
        // writer.
        Writing(
            "a Binary Lighting Output told to warn, then go off", ObjectType::binaryLightingOutput, kLight,
            kWriteProperty, PropertyReferenceHex(kLight, PropertyId::presentValue) + " 3E 91 03 3F 49 08",
            {PropertyId::presentValue, PropertyId::valueSource},
            [](FakeHost& host) {
              EXPECT_EQ(host.Write(kLight, PropertyId::blinkWarnEnable, "11"), "ok");
              EXPECT_EQ(host.Write(kLight, PropertyId::egressTime, "21 05"), "ok");
              EXPECT_EQ(host.Write(kLight, PropertyId::presentValue, "91 01", 8), "ok");
            },
            [](FakeHost& host) { host.Advance(6); }),
    };
  });
}

// A proxying router whose MS/TP port binds a subordinate at MAC 10, over the seconds in which its next pass checks
// the bindings (five minutes after the first): it probes only the station that it binds, or stations that a sweep of
// the line asks for any device, and never one whose binding's copy lost its MAC.
TEST_F(CopiesSweep, BindingsCheckedWhole) {
  constexpr int kSecondsBeforeThePass = 295;
  constexpr int kSecondsOfThePass = 25;
  Sweep([] {
    return std::vector<Operation>{{"a pass that checks the subordinates' bindings", [] {
                                     auto router = std::make_shared<Router>(true);
                                     {
                                       const FailingAllocator::Pause pause;
                                       auto* port = router->host.Device().FindState<BACnetStackNetworkPortMSTP>(
                                           Router::kMstpPort);
                                       EXPECT_TRUE(port->AddSubordinateAddressBinding({10, 0, Hex("0A")}));
                                       for (int second = 0; second < kSecondsBeforeThePass; ++second) {
                                         router->host.Advance(1);
                                         router->Drain();
                                       }
                                     }
                                     return Trial{[router] {
                                                    for (int second = 0; second < kSecondsOfThePass; ++second) {
                                                      router->host.Advance(1);
                                                    }
                                                  },
                                                  [router]() -> std::string {
                                                    const std::string line = router->Drain();
                                                    for (size_t at = line.find(" 0C 0C 02 "); at != std::string::npos;
                                                         at = line.find(" 0C 0C 02 ", at + 1)) {
                                                      const std::string device = line.substr(at + 10, 8);
                                                      if (device != "00 00 0A" && device != "3F FF FF")
                                                        return "probed device " + device + ": " + line;
                                                    }
                                                    return std::string();
                                                  }};
                                   }}};
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep

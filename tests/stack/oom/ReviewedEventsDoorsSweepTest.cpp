// An event notification of the device's own, with event values, that a Notification Forwarder takes, run once with each
// of its allocations failing in turn (or a share of them, chosen by the seed that the run prints): a forward that
// memory could not copy whole, its event values or its target, is told and dropped, and one that is queued goes out as
// it does with no failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "allocator/FailingAllocator.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/Sweep.h"
#include "stack/reporting/notification/BACnetStackNotificationForwarder.h"
#include "stack/services/events/BACnetEventNotificationRequest.h"
#include "stack/types/events/notification/AnyValueArms.h"
#include "stack/types/events/notification/BACnetNotificationParameters.h"
#include "support/FakeHost.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

class ReviewedEventsDoorsSweep : public OutOfMemory {};

constexpr BACnetObjectIdentifier kForwarder{ObjectType::notificationForwarder, 1};
// An address on the subnet, process 4, told of every transition at any time by unconfirmed notifications.
constexpr std::string_view kAddressDestination =
    "82 01 FE B4 00 00 00 00 B4 17 3B 3B 63 1E 21 00 65 06 C0 A8 01 1E BA C0 1F 21 04 10 82 05 E0";
// Another address on the subnet, process 3, for two minutes, by unconfirmed notifications.
constexpr std::string_view kAddressSubscription = "0E 1E 21 00 65 06 C0 A8 01 1F BA C0 1F 0F 19 03 29 00 39 02";

const BACnetTimeStamp kStamp(BACnetPrimitiveDATE(124, 5, 31, 5), BACnetPrimitiveTIME(12, 0, 0, 0));

struct ForwardScene {
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  BACnetStackNotificationForwarder* forwarder = nullptr;
  BACnetUnconfirmedEventNotificationRequest notification;
};

// Forwarder 1 of the device, with a destination and a subscriber, and a COMMAND_FAILURE notification of the device's
// own whose event values hold two values.
std::shared_ptr<ForwardScene> MakeForwardScene() {
  auto scene = std::make_shared<ForwardScene>();
  const FailingAllocator::Pause pause;
  BACnetDBDevice& device = scene->host->AddIpDevice();
  scene->forwarder = device.AddObjectWithState<BACnetStackNotificationForwarder>(kForwarder.GetInstance());
  device.SetPropertyEnabled(kForwarder, PropertyId::recipientList, true);
  device.SetPropertyWritable(kForwarder, PropertyId::recipientList, true);
  device.SetPropertyEnabled(kForwarder, PropertyId::subscribedRecipients, true);
  device.SetPropertyWritable(kForwarder, PropertyId::subscribedRecipients, true);
  EXPECT_EQ(scene->host->Write(kForwarder, PropertyId::recipientList, kAddressDestination), "ok");
  EXPECT_EQ(scene->host->Write(kForwarder, PropertyId::subscribedRecipients, kAddressSubscription), "ok");
  scene->host->Run();
  scene->host->TakeSent();

  EXPECT_TRUE(scene->notification.SetUnconfirmedEventNotificationRequest({
      .processIdentifier = 4,
      .initiatingDevice = 99,
      .eventObjectType = ObjectType::binaryOutput,
      .eventObjectInstance = 2,
      .timestamp = kStamp,
      .notificationClass = 5,
      .priority = 100,
      .eventType = EventType::commandFailure,
      .messageText = "stuck",
      .notifyType = NotifyType::alarm,
      .ackRequired = false,
      .fromState = EventState::normal,
      .toState = EventState::offnormal,
  }));
  auto failure = std::make_unique<BACnetNotificationParametersCommandFailure>();
  auto commanded = std::make_unique<BACnetAbstractSyntaxType>();
  commanded->Emplace<BACnetPrimitiveENUM>(1u);
  auto feedback = std::make_unique<BACnetAbstractSyntaxType>();
  feedback->Emplace<BACnetPrimitiveENUM>(0u);
  failure->SetCommandValueAndTakeControl(std::move(commanded));
  failure->SetStatusFlags(true, false, false, false);
  failure->SetFeedbackValueAndTakeControl(std::move(feedback));
  failure->Revalidate();
  BACnetNotificationParameters values;
  EXPECT_TRUE(values.SetNotificationParametersAndTakeControl(std::move(failure)));
  EXPECT_TRUE(scene->notification.SetEventValues(values));
  EXPECT_TRUE(scene->notification.HasEventValues());
  return scene;
}

// What the device sends when the forward is drained: what it sends with no failure, or nothing, the forward dropped
// and counted; never the notification without its event values.
TEST_F(ReviewedEventsDoorsSweep, ForwardOfEventValuesMemoryCannotCopy) {
  auto whole = std::make_shared<std::string>();
  Sweep([whole] {
    return std::vector<Operation>{
        {"a notification with event values offered to a Notification Forwarder, and drained", [whole] {
           auto scene = MakeForwardScene();
           return Trial{[scene] {
                          scene->host->Device().OfferEventNotificationToForwarders(false, scene->notification, nullptr,
                                                                                   scene->host->callbacks, 0);
                        },
                        [scene, whole]() -> std::string {
                          const uint64_t dropped = scene->forwarder->GetDroppedCount();
                          const size_t pending = scene->forwarder->GetPendingCount();
                          scene->host->Run();
                          const std::string sent = scene->host->TakeApdus();
                          if (IsRunWhole()) {
                            *whole = sent;
                            return pending == 2 ? "" : "queued " + std::to_string(pending) + " forwards";
                          }
                          if (pending + dropped != 2) return "a forward was neither queued nor counted as dropped";
                          // Each forward sent goes out as it does with no failure.
                          size_t count = 0;
                          for (size_t at = 0; at < sent.size(); ++count) {
                            const size_t end = std::min(sent.find(" | ", at), sent.size());
                            const std::string apdu = sent.substr(at, end - at);
                            if (whole->find(apdu) == std::string::npos)
                              return "sent " + apdu + " where it sends " + *whole;
                            at = end + 3;
                          }
                          return count == pending ? ""
                                                  : "sent " + std::to_string(count) + " of " + std::to_string(pending) +
                                                        " forwards queued";
                        }};
         }}};
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep

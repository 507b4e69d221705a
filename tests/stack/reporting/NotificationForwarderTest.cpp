/*
 * Checks what a notification forwarder passes on, to whom and how often. Notifications enter
 * either as frames from a peer, through Receive, or from the device's own analog input, through
 * RaiseOwnAlarm; both let the stack run and answer with the targets reached. In between lie the
 * filters, the rules against loops, and a queue that Drain works through and that keeps forwards
 * for a later pass. Further tests follow the ageing of subscriptions, the limits of the writable
 * properties and the release of address bindings.
 */
#include "NotificationFixture.h"
#include "stack/objects/ports/BACnetStackNetworkPortBase.h"
#include "stack/reporting/notification/BACnetStackNotificationForwarder.h"

namespace QVRBACnetStack {
namespace {

using enum PropertyId;
using testing::ElementsAre;
using testing::IsEmpty;

// Port 1 is on network 5.
class NotificationForwarderTest : public NotificationFixture {
 protected:
  static constexpr BACnetObjectIdentifier kForwarder{ObjectType::notificationForwarder, 1};
  static constexpr BACnetObjectIdentifier kOther{ObjectType::notificationForwarder, 2};
  static constexpr uint8_t kNetwork = 5;
  // All but the process identifier, from device 99, with the text "Hi" and out-of-range event values.
  inline static const Text kAlarm =
      "1C 02 00 00 63 2C 00 00 00 02 3E 19 10 3F 49 04 59 64 69 05 7B 00 48 69 89 00 99 01 "
      "A9 00 B9 03 CE 5E 0C 42 A0 33 33 1A 04 80 2C 3F 80 00 00 3C 42 A0 00 00 5F CF";

  NotificationForwarderTest() {
    // With its number known to the device, a recipient on network 5 can be recognised as one
    // behind port 1. The loop rules tested below depend on this.
    device.FindState<BACnetStackNetworkPortBase>(FakeHost::kIpPort)->SetNetworkNumber(kNetwork);
    host.Run();
    host.TakeSent();
  }

  BACnetStackNotificationForwarder& AddForwarder(BACnetObjectIdentifier object) {
    // The permissions list ports 0 and 1, both open. Later writes to the port filter have to keep
    // these entries and their order.
    auto* state = device.AddObjectWithState<BACnetStackNotificationForwarder>(
        object.GetInstance(), std::vector<BACnetPortPermission>{{0, true}, {1, true}});
    Allow(object, {recipientList, subscribedRecipients, portFilter, processIdentifierFilter, localForwardingOnly,
                   outOfService, reliability});
    return *state;
  }

  void Set(PropertyId property, const Text& value, BACnetObjectIdentifier object = kForwarder) {
    ASSERT_EQ(host.Write(object, property, value), "ok");
    host.TakeSent();
  }

  static Text Subscription(const Text& recipient, uint8_t minutes) {
    // A subscription always has process 2 here and is unconfirmed; the last octet holds the
    // minutes it has left.
    return "0E " + recipient + " 0F 19 02 29 00 39 " + Octet(minutes);
  }

  // Each answers where it was forwarded to.
  Texts Receive(bool broadcast = false, const Text& header = "01 00") {
    const Text npdu = header + " 10 03 09 03 " + kAlarm;
    // The length covers the 4 octets of the header in front of the NPDU and has to fit into one
    // octet.
    host.ReceiveIp(Text(broadcast ? "81 0B" : "81 0A") + " 00 " + Octet(4 + Hex(npdu).size()) + " " + npdu,
                   FakeHost::kPeerIpAddress, broadcast ? FakeHost::kIpBroadcastAddress : FakeHost::kOwnIpAddress);
    return Settle();
  }
  Texts RaiseOwnAlarm() {
    // Alternates between 60 and 20, so each call causes a transition, whatever state the calls
    // before it left.
    ChangeValue(reporting.GetEventState() == EventState::normal ? 60 : 20);
    return Settle();
  }
  Texts Settle() {
    // The second run lets out what the first may have left in the queue, before the targets are
    // taken.
    host.Run();
    host.Run();
    return TakeTargets();
  }

  BACnetStackNotificationForwarder& forwarder = AddForwarder(kForwarder);
};

TEST_F(NotificationForwarderTest, PassesANotificationOnWholeUnderEachTargetsProcess) {
  SetRecipients({To(Address(Mac(30)), {.confirmed = true}), To(Address(Mac(31)), {.transitions = "60"})}, kForwarder);
  Set(subscribedRecipients, Subscription(Address(Mac(32)), 10));
  const Text forwarded = host.Ask("10 03 09 03 " + kAlarm);
  host.Run();
  // Everything but the process identifier has to stay as received, down to the originating device
  // and the text. The recipient gets it under process 1 and the subscriber under 2, while node 31
  // does not want this transition.
  EXPECT_EQ(forwarded + host.TakeApdus(), "00 05 00 02 09 01 " + kAlarm + " | 10 03 09 02 " + kAlarm);

  device.DeleteObject(kForwarder);
  EXPECT_THAT(Receive(), IsEmpty());
}

TEST_F(NotificationForwarderTest, EachFilterHoldsNotificationsBack) {
  SetRecipients({To(Address(Mac(30)))}, kForwarder);
  const struct {
    PropertyId filter;
    Text closed;
    Text open;
    size_t ownForwarded;
  } cases[] = {
      {outOfService, "11", "10", 0},
      {localForwardingOnly, "11", "10", 1},
      {portFilter, "09 00 19 00 09 01 19 01", "09 00 19 01 09 01 19 00", 1},
      {processIdentifierFilter, "21 04", "21 03", 0},
      {processIdentifierFilter, "21 04", "00", 0},
  };
  for (const auto& [filter, closed, open, ownForwarded] : cases) {
    SCOPED_TRACE(static_cast<unsigned>(filter));
    Set(filter, closed);
    EXPECT_EQ(host.Read(kForwarder, filter), closed);
    EXPECT_THAT(Receive(), IsEmpty());
    EXPECT_EQ(RaiseOwnAlarm().size(), ownForwarded);
    // Each case ends on its open value, because the next one uses the same forwarder.
    Set(filter, open);
    EXPECT_THAT(Receive(), ElementsAre(At(30)));
  }
}

TEST_F(NotificationForwarderTest, ForwardsItsOwnDevicesNotificationOnce) {
  SetRecipients({To(Address(Mac(30)))}, kForwarder);
  // The class names this device twice, yet the forwarder is to pass the alarm on a single time.
  SetRecipients({To(ThisDevice(), {.process = 7}), To(ThisDevice(), {.process = 7})});
  EXPECT_THAT(RaiseOwnAlarm(), ElementsAre(At(30)));
  Set(processIdentifierFilter, "21 07");
  EXPECT_THAT(RaiseOwnAlarm(), ElementsAre(At(30)));
  SetRecipients({To(Address(Text(FakeHost::kOwnIpAddress)), {.process = 7})});
  // Given by its address, the device is sent a frame like any other node, which is the target 10.
  // The forwarder still handles the alarm once.
  EXPECT_THAT(RaiseOwnAlarm(), ElementsAre(At(10), At(30)));
}

TEST_F(NotificationForwarderTest, NothingGoesBackToWhereItWasHeard) {
  const struct {
    Text target;
    size_t afterUnicast;
    size_t afterBroadcast;
  } cases[] = {
      {Address(Mac(30), kNetwork), 1, 0},
      {Device(7), 1, 0},
      {Address(Mac(30), 9), 1, 1},
      {Address("", 9), 1, 1},
      {Address("", kNetwork), 0, 0},
      {Address("FF FF FF FF BA C0", kNetwork), 0, 0},
      {Address(Mac(255), kNetwork), 0, 0},
      {Address(Mac(255)), 0, 0},
      {Address(""), 0, 0},
      {Everyone(), 0, 0},
  };
  for (const auto& [target, afterUnicast, afterBroadcast] : cases) {
    SCOPED_TRACE(target);
    // The list comes first, so that the binding for device 7 is held when its I-Am arrives.
    SetRecipients({To(target)}, kForwarder);
    HearIAm(7, Mac(7));
    EXPECT_EQ(Receive().size(), afterUnicast);
    EXPECT_EQ(Receive(/*broadcast=*/true).size(), afterBroadcast);
    // A global broadcast has reached every network, so no target is left for it.
    EXPECT_THAT(Receive(/*broadcast=*/true, "01 20 FF FF 00 FF"), IsEmpty());
  }
  // What the offer refuses is told under the device's offer, which received it.
  const std::string lines = log.Take();
  for (const char* rule : {"rule (b)", "rule (c)", "as a local broadcast (loop-prevention rule (a))"}) {
    EXPECT_EQ(ReporterOf(lines, rule), "QVRBACnetStack::BACnetDBDevice::OfferEventNotificationToForwarders") << rule;
  }
  SetRecipients({To(Address(Mac(255)))}, kForwarder);
  // The device's own alarm was not heard from any network, so the subnet broadcast refused above
  // is allowed here.
  EXPECT_EQ(RaiseOwnAlarm().size(), 1u);
}

TEST_F(NotificationForwarderTest, ANotificationMakesOneHopWithinTheDevice) {
  AddForwarder(kOther);
  Set(processIdentifierFilter, "21 03");
  // The two forwarders point at each other. The first takes process 3 and sends 4 to this device;
  // the second takes 4 and sends 3 back, and also to node 30. Without the limit of one hop the
  // notification would circle for ever.
  SetRecipients({To(ThisDevice(), {.process = 4})}, kForwarder);
  Set(processIdentifierFilter, "21 04", kOther);
  SetRecipients({To(ThisDevice(), {.process = 3}), To(Address(Mac(30)))}, kOther);
  EXPECT_THAT(Receive(), ElementsAre(At(30)));
  EXPECT_THAT(Settle(), IsEmpty());
  const std::string lines = log.Take();
  EXPECT_THAT(lines, HasSubstr("already made its one in-device hop"));
  EXPECT_EQ(ReporterOf(lines, "in-device hop"), "QVRBACnetStack::BACnetStackNotificationForwarder::Drain");
}

TEST_F(NotificationForwarderTest, AForwardThatCannotGoYetGetsThreeFurtherPasses) {
  SetRecipients({To(Device(7)), To(Address(Mac(30))), To(Device(8))}, kForwarder);
  // Passes are made by hand and not through host.Run, since the test counts them. The result is
  // the number of forwards that went out in the pass.
  const auto drain = [&] { return forwarder.Drain(device, host.stack.GetDataLinkLayer()); };
  ChangeValue(60);
  EXPECT_EQ(drain(), 1u);
  EXPECT_EQ(drain(), 0u);
  // Set directly, because HearIAm would throw away the frame already sent to node 30.
  device.GetAddressBindings().UpdateBinding(8, DataLinkType::ipv4, {Hex(Mac(8)), FakeHost::kIpPort, 0, {}});
  EXPECT_EQ(drain(), 1u);
  EXPECT_EQ(forwarder.GetPendingCount(), 1u);
  EXPECT_EQ(drain(), 0u);
  // The fourth pass is the last for device 7: one first attempt and three more. Its forward is
  // dropped and counted, while device 8 was served in the third pass and node 30 only once.
  EXPECT_EQ(forwarder.GetPendingCount(), 0u);
  EXPECT_EQ(forwarder.GetDroppedCount(), 1u);
  EXPECT_EQ(ReporterOf(log.Take(), "Giving up"), "QVRBACnetStack::BACnetStackNotificationForwarder::Drain");
  EXPECT_THAT(TakeTargets(), ElementsAre(At(30), At(8)));
}

TEST_F(NotificationForwarderTest, SubscriptionsAgeByTheMinute) {
  int changes = 0;
  host.callbacks.HookNotificationForwarderSubscriptions = [&](uint32_t, uint32_t) { ++changes; };
  const auto afterSeconds = [&](int64_t seconds) {
    // The clock jumps in a single step, without a tick for each second, so that one run meets the
    // whole difference.
    host.now += seconds;
    host.Run();
    return host.Read(kForwarder, subscribedRecipients);
  };
  Set(subscribedRecipients, Joined({Subscription(Device(7), 1), Subscription(Device(8), 100)}));
  EXPECT_EQ(afterSeconds(59), Joined({Subscription(Device(7), 1), Subscription(Device(8), 100)}));
  EXPECT_TRUE(IsBindingHeld(7));
  // At the full minute the subscription with 1 minute left ends and gives its binding back; the
  // other goes from 100 to 99.
  EXPECT_EQ(afterSeconds(1), Subscription(Device(8), 99));
  EXPECT_FALSE(IsBindingHeld(7));
  // A jump of a day takes off no more than 60 minutes, 99 to 39. The jump back adds nothing, and
  // 120 seconds then count as usual.
  EXPECT_EQ(afterSeconds(86400), Subscription(Device(8), 39));
  EXPECT_EQ(afterSeconds(-86400), Subscription(Device(8), 39));
  EXPECT_EQ(afterSeconds(120), Subscription(Device(8), 37));
  // The write and the end of a subscription were announced. The mere passing of minutes is not.
  EXPECT_EQ(changes, 2);

  // The time remaining does not identify a subscription: subscribing again restarts it.
  const Text renewal =
      PropertyReferenceHex(kForwarder, subscribedRecipients) + " 3E " + Subscription(Device(8), 50) + " 3F";
  EXPECT_EQ(host.Request(ConfirmedService::addListElement, renewal), "ok");
  EXPECT_EQ(afterSeconds(0), Subscription(Device(8), 50));
  using Entry = BACnetEventNotificationSubscription;
  EXPECT_EQ(Remove(kForwarder, subscribedRecipients, ListOf<Entry>({Subscription(Device(7), 37)})), "error 5/81 at 1");
  // The entry has 50 minutes left and is found although 1 is given here. Renewal and removal are
  // announced, the refused removal is not, which makes 4.
  EXPECT_EQ(Remove(kForwarder, subscribedRecipients, ListOf<Entry>({Subscription(Device(8), 1)})), "ok");
  EXPECT_FALSE(IsBindingHeld(8));
  EXPECT_EQ(changes, 4);
}

TEST_F(NotificationForwarderTest, RefusesWhatItCannotHold) {
  const struct {
    PropertyId property;
    std::optional<uint32_t> index;
    Text value;
    Text answer;
  } cases[] = {
      {portFilter, {}, "09 01 19 00 09 00 19 00", "error 2/40"},
      {portFilter, {}, "09 00 19 00", "error 2/40"},
      {portFilter, 0, "21 03", "error 2/40"},
      {portFilter, 3, "09 02 19 00", "error 2/42"},
      {portFilter, 1, "09 01 19 00", "error 2/40"},
      {portFilter, 2, "09 01 19 00", "ok"},
      {reliability, {}, "91 07", "error 2/40"},
      {outOfService, {}, "11", "ok"},
      {reliability, {}, "91 07", "ok"},
      {subscribedRecipients, {}, Joined(Texts(32, Subscription(Device(7), 1))), "ok"},
      {subscribedRecipients, {}, Joined(Texts(33, Subscription(Device(7), 1))), "error 3/20"},
  };
  for (const auto& [property, index, value, answer] : cases) {
    EXPECT_EQ(host.Write(kForwarder, property, value, {}, index), answer) << value;
  }
  // Entry 2 is the only change that was accepted, and the refused rows have left no trace.
  EXPECT_EQ(host.Read(kForwarder, portFilter), "09 00 19 01 09 01 19 00");
  EXPECT_EQ(host.Read(kForwarder, reliability), "91 07");
}

TEST_F(NotificationForwarderTest, FollowsItsDeviceAndGivesItsBindingsBack) {
  int changes = 0;
  host.callbacks.HookNotificationForwarderRecipients = [&](uint32_t, uint32_t) { ++changes; };
  SetRecipients({To(ThisDevice()), To(Device(7))}, kForwarder);
  EXPECT_EQ(changes, 1);
  ASSERT_TRUE(host.stack.UpdateDeviceInstance(FakeHost::kDevice, 8));
  // The entry for this device follows it to instance 8 without needing a binding, so only the one
  // for device 7 is held until the forwarder is deleted.
  EXPECT_EQ(host.Read(kForwarder, recipientList), Joined({To(Device(8)), To(Device(7))}));
  EXPECT_EQ(device.GetAddressBindings().EntryCount(), 1u);
  device.DeleteObject(kForwarder);
  EXPECT_EQ(device.GetAddressBindings().EntryCount(), 0u);
}

}  // namespace
}  // namespace QVRBACnetStack

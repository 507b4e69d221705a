/*
 * Checks which recipients of a notification class get a notification, by which port and in what
 * form. Most tests write a recipient list, cause a transition on the fixture's analog input and
 * compare the frames that left. Deliver skips the event detection and the list and hands one
 * destination straight to the message generator, so that the outcome of a single delivery can be
 * judged. The tests also cover the address bindings that a list holds for the devices it names,
 * and the last one repeats delivery over a secure connect hub.
 */
#include "NotificationFixture.h"
#include "stack/application/BACnetStackMessageGenerator.h"
#include "stack/application/events/EventDelivery.h"
#include "stack/application/events/RecipientAddresses.h"
#include "support/FakeScHost.h"

namespace QVRBACnetStack {
namespace {

using enum PropertyId;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

class NotificationClassTest : public NotificationFixture {
 protected:
  // Builds the notification by hand, with a message text of the given length, so no object changes
  // its state and no filter for time or transition is applied by the test.
  DeliveryOutcome Deliver(const Text& destination, size_t textLength = 0) {
    BACnetStackEventNotificationParameters notification;
    notification.SetFields(ObjectType::analogInput, 1, host.now, kClass, EventType::outOfRange, NotifyType::alarm,
                           EventState::highLimit, Text(textLength, 'A'), CharacterSet::utf8, 0);
    return BACnetStackMessageGenerator::DeliverEventNotificationToRecipient(
        device, host.stack.GetDataLinkLayer(), {Decoded<BACnetDestination>(destination), notification});
  }

  void AddSecondPort() {
    // The frames that a starting port sends are thrown away, as they would otherwise count as
    // targets of the next notification.
    host.AddIpPort(kSecondPort, 0, "0A 00 00 01 BA C0");
    host.Run();
    host.TakeSent();
  }
};

TEST_F(NotificationClassTest, PeersMayReadItsSettingsButNotWriteThem) {
  EXPECT_EQ(host.Read(kClassObject, priority), "21 3F 21 40 21 C0");
  EXPECT_EQ(host.Read(kClassObject, priority, 0), "21 03");
  EXPECT_EQ(host.Read(kClassObject, priority, 4), "error 2/42");
  EXPECT_EQ(host.Read(kClassObject, ackRequired), "82 05 40");
  EXPECT_EQ(host.Read(kClassObject, recipientList), "");
  Allow(kClassObject, {ackRequired});
  // Enabling the property is not enough to make it writable for a peer. The class number is
  // refused in the same way, though the fixture enables it too.
  EXPECT_EQ(host.Write(kClassObject, ackRequired, "82 05 E0"), "error 2/40");
  EXPECT_EQ(host.Write(kClassObject, notificationClass, "21 06"), "error 2/40");
}

TEST_F(NotificationClassTest, ARefusedChangeLeavesTheRecipientsAsTheyWere) {
  SetRecipients(Texts(32, To(Device(7))));
  const Texts recipients{To(Device(7)), To(Device(8))};
  SetRecipients(recipients);

  // A list may hold 32 destinations, the number written first, and one more is refused as a whole.
  EXPECT_EQ(host.Write(kClassObject, recipientList, Joined(Texts(33, To(Device(9))))), "error 3/20");
  const auto numbers = ListOf<BACnetPrimitiveUINT>({"21 01"});
  BACnetStackErrorContainer error;
  EXPECT_TRUE(
      device.SetGeneratedPropertyValue(kClassObject, host.callbacks, {recipientList, {}, numbers, error}).IsFailed());
  EXPECT_EQ(Outcome(error), "error 2/9");
  EXPECT_EQ(Remove(kClassObject, recipientList, numbers), "error 2/9 at 1");
  // The first element matches and the second, its duplicate, then finds nothing left to remove.
  // The error names position 2, and the first removal must not remain in effect, as the read below
  // shows.
  EXPECT_EQ(Remove(kClassObject, recipientList, ListOf<BACnetDestination>({recipients[0], recipients[0]})),
            "error 5/81 at 2");
  EXPECT_EQ(host.Read(kClassObject, recipientList), Joined(recipients));
}

TEST_F(NotificationClassTest, HoldsABindingForEachRemoteDeviceThatItNames) {
  SetRecipients({To(Device(7)), To(Device(8)), To(ThisDevice())});
  // The device itself needs no address, so three recipients make two bindings.
  EXPECT_EQ(device.GetAddressBindings().EntryCount(), 2u);
  EXPECT_EQ(Remove(kClassObject, recipientList, ListOf<BACnetDestination>({To(Device(7))})), "ok");
  EXPECT_FALSE(IsBindingHeld(7));
  EXPECT_TRUE(IsBindingHeld(8));
  device.DeleteObject(kClassObject);
  EXPECT_FALSE(IsBindingHeld(8));
}

TEST_F(NotificationClassTest, FollowsItsOwnAndItsDevicesNewNumber) {
  SetRecipients({To(ThisDevice()), To(Device(8))});
  constexpr BACnetObjectIdentifier kRenumbered{ObjectType::notificationClass, 9};
  ASSERT_TRUE(device.UpdateObjectIdentifier(kClassObject, kRenumbered));
  // The entry for this device follows it to instance 8. The other entry named 8 all along and now
  // means this device as well, so its binding is given up and none is left.
  ASSERT_TRUE(host.stack.UpdateDeviceInstance(FakeHost::kDevice, 8));
  EXPECT_EQ(host.Read(kRenumbered, notificationClass), "21 09");
  EXPECT_EQ(host.Read(kRenumbered, recipientList), Joined({To(Device(8)), To(Device(8))}));
  EXPECT_EQ(device.GetAddressBindings().EntryCount(), 0u);
}

TEST_F(NotificationClassTest, EachTransitionGoesOutAtItsOwnPriority) {
  SetRecipients({To(Address(Mac(30)), {.process = 9})});
  // The part that the three notifications share, with process 9 and the time of the transition.
  // Around it the network priority and the event priority vary.
  const Text head = " 10 03 09 09 1C 02 05 EF 9E 2C 00 00 00 01 3E " + kNoon + " 3F 49 05 ";
  ChangeValue(60);
  // The event priority sets the network priority: 63 gives 3, 64 gives 2 and 192 gives 0. The
  // first two lie on either side of a boundary.
  EXPECT_EQ(host.TakeNpdus(), "01 03" + head + "59 3F 69 05 89 00 99 00 A9 00 B9 03");
  ChangeValue(20);
  EXPECT_EQ(host.TakeNpdus(), "01 00" + head + "59 C0 69 05 89 00 99 00 A9 03 B9 00");
  ChangeReliability(7);
  EXPECT_THAT(host.TakeNpdus(), StartsWith("01 02" + head + "59 40 69 13 89 00 99 01 A9 00 B9 01 CE FE 13 09 07"));
}

TEST_F(NotificationClassTest, AConfirmedNotificationIsRepeatedUntilItIsAnswered) {
  SetRecipients({To(Address(Text(FakeHost::kPeerIpAddress)), {.confirmed = true})});
  ChangeValue(60);
  const Text request = host.TakeApdus();
  EXPECT_THAT(request, StartsWith("00 05 00 02 09 01"));
  while (host.sent.empty() && host.now % 60 < 59) host.Advance(1);
  // The loop stops at the first frame or at second 59 of the minute, so a missing retry fails here
  // and does not hang the test. The retry has to be the same request, invoke ID included, for the
  // answer to match it.
  EXPECT_EQ(host.TakeApdus(), request);
  EXPECT_EQ(host.Ask("20 00 02"), "");
  host.Advance(60);
  EXPECT_EQ(host.TakeApdus(), "");
}

TEST_F(NotificationClassTest, OnlyRecipientsThatWantItNowAreNotified) {
  // The offset is subtracted from UTC: 12:00 minus -120 minutes makes 14:00 local time, by which
  // the windows are judged.
  host.Serve(FakeHost::kDeviceObject, utcOffset, int32_t{-120});
  device.SetPropertyEnabled(FakeHost::kDeviceObject, utcOffset, true);
  SetRecipients({
      To(Address(Mac(31)), {.transitions = "60"}),
      To(Address(Mac(32)), {.transitions = "80"}),
      To(Address(Mac(33)), {.window = "82 01 DE B4 00 00 00 00 B4 17 3B 3B 63"}),  // not on Wednesdays
      To(Address(Mac(34)), {.window = "82 01 FE B4 0B 00 00 00 B4 0D 00 00 00"}),  // around noon, but it is 14:00 here
      To(Device(7)),                                                               // not heard from yet
      To(Address(Mac(35)), {.window = "82 01 FE B4 0D 00 00 00 B4 0E 00 00 00"}),
  });
  ChangeValue(60);
  // Node 31 does not want transitions to offnormal, the kind that 32 asks for alone. The window of
  // 35 runs from 13:00 to 14:00, and its end still belongs to it.
  EXPECT_THAT(TakeTargets(), ElementsAre(At(32), At(35)));
}

TEST_F(NotificationClassTest, ADeviceIsNotifiedByThePortThatHeardIt) {
  AddSecondPort();
  SetRecipients({To(Device(7)), To(Device(8))});
  HearIAm(7, "0A 00 00 07 BA C0", kSecondPort);
  HearIAm(8, Mac(8));
  ChangeValue(60);
  EXPECT_THAT(TakeTargets(), ElementsAre("0A 00 00 07 BA C0 by 2", At(8)));

  // The acknowledgment arrives by port 1.
  EXPECT_EQ(host.Request(ConfirmedService::acknowledgeAlarm,
                         "09 01 1C 00 00 00 01 29 03 3E " + kNoon + " 3F 4A 00 41 5E 19 01 5F"),
            "ok");
  // The notification of the acknowledgment picks its port by the binding as well, so device 7 gets
  // it by port 2 although the request came by port 1.
  EXPECT_THAT(TakeTargets(), ElementsAre("0A 00 00 07 BA C0 by 2", At(8)));
}

TEST_F(NotificationClassTest, AGlobalBroadcastGoesOutOnEveryPort) {
  AddSecondPort();
  SetRecipients({To(Everyone())});
  ChangeValue(60);
  ASSERT_FALSE(host.sent.empty());
  EXPECT_THAT(host.sent.back().Hex(), HasSubstr("01 23 FF FF 00 FF 10 03"));
  EXPECT_THAT(TakeTargets(), ElementsAre("all by 1", "all by 2"));

  // Trying again would repeat it on the port that did send.
  host.sendsFail = true;
  // No port has sent anything here, so a later attempt cannot repeat the broadcast.
  EXPECT_EQ(Deliver(To(Everyone())), DeliveryOutcome::tryLater);
  host.callbacks.CallbackSendMessageForPort = [](Octets frame, Octets, uint32_t port, bool) {
    return port == kSecondPort ? frame.size() : 0;
  };
  EXPECT_EQ(Deliver(To(Everyone())), DeliveryOutcome::notSent);
}

TEST_F(NotificationClassTest, AConfirmedNotificationIsNeverBroadcast) {
  for (const Text& address :
       {Everyone(), Address(""), Address("", 9), Address("FF FF FF FF BA C0"), Address(Mac(255))}) {
    // Emptied for each address, so that a message left by the previous one cannot satisfy the
    // expectation.
    log.Take();
    Deliver(To(address, {.confirmed = true}));
    EXPECT_THAT(log.Take(), HasSubstr("resolves to a broadcast")) << address;
    EXPECT_THAT(TakeTargets(), IsEmpty()) << address;
  }
  EXPECT_TRUE(IsBroadcastMac(Hex("FF"), DataLinkType::mstp));
  EXPECT_TRUE(IsBroadcastMac(Hex("FF FF FF FF FF FF"), DataLinkType::sc));
  // What counts as a broadcast depends on the data link: the IP broadcast address is an ordinary
  // node on secure connect.
  EXPECT_FALSE(IsBroadcastMac(Hex("FF FF FF FF BA C0"), DataLinkType::sc));
}

TEST_F(NotificationClassTest, TheOutcomeSaysWhetherTryingAgainMayHelp) {
  // An address may still be learned, and initiation may be enabled again, so both are worth
  // another attempt. A recipient that is an object but not a device can never be reached.
  EXPECT_EQ(Deliver(To(Device(7))), DeliveryOutcome::tryLater);
  EXPECT_EQ(Deliver(To("0C 00 00 00 07")), DeliveryOutcome::notSent);
  device.SetDeviceCommunicationControl(EnableDisable::disableInitiation);
  EXPECT_EQ(Deliver(To(Address(Mac(30))), 10), DeliveryOutcome::tryLater);
  EXPECT_THAT(TakeTargets(), IsEmpty());
}

TEST_F(NotificationClassTest, ATextThatDoesNotFitIsLeftOut) {
  EXPECT_EQ(Deliver(To(Address(Mac(30))), 300), DeliveryOutcome::done);
  // 01 2D is 301, the 300 characters and the octet for the character set. With 1500 characters the
  // whole field is missing, and the notification still counts as delivered.
  EXPECT_THAT(host.TakeApdus(), HasSubstr("69 05 7D FE 01 2D 00 41"));
  EXPECT_EQ(Deliver(To(Address(Mac(30))), 1500), DeliveryOutcome::done);
  EXPECT_THAT(host.TakeApdus(), testing::EndsWith("69 05 89 00 99 00 B9 03"));
}

TEST(NotificationOverScTest, ReachesANodeOfTheHubByItsBindingAndEveryNodeByBroadcast) {
  FakeScHost host;
  host.StartHub();
  host.Join(1);
  host.Join(2);
  // The test holds the binding itself, which a recipient list does elsewhere. The I-Am from node 2
  // then fills in its address.
  host.Device().GetAddressBindings().Acquire(7);
  host.From(2, "01 04 00 01 FF FF FF FF FF FF 01 00 10 00 C4 02 00 00 07 22 05 C4 91 03 21 07");

  BACnetStackEventNotificationParameters notification;
  notification.SetFields(ObjectType::analogInput, 1, host.now, 5, EventType::outOfRange, NotifyType::alarm,
                         EventState::highLimit, "", CharacterSet::utf8, 0);
  const auto deliver = [&](const BACnetRecipient& recipient, bool confirmed) {
    EXPECT_EQ(BACnetStackMessageGenerator::DeliverEventNotificationToRecipient(
                  host.Device(), host.stack.GetDataLinkLayer(), {{recipient, 9, confirmed}, notification}),
              DeliveryOutcome::done);
    return host.TakeEvents();
  };
  // The pattern admits no separator, so exactly one frame may leave, and it goes to node 2. The
  // broadcast below has to give two, and it is unconfirmed because a confirmed one would not be
  // sent.
  EXPECT_THAT(deliver(BACnetRecipient(BACnetObjectIdentifier(ObjectType::device, 7)), true),
              testing::MatchesRegex("2: [^|]* 00 05 00 02 09 09 [^|]*"));
  EXPECT_THAT(deliver(BACnetRecipient(BACnetAddress(kGlobalBroadcastNetwork, {})), false),
              testing::MatchesRegex("([12]: [^|]* FF FF 00 FF 10 03 09 09 [^|]*([|] )?){2}"));
}

}  // namespace
}  // namespace QVRBACnetStack

/*
 * Checks the IPv4 data link by the frames that it sends in answer to given ones. Most tests feed a
 * BVLL message through the fixture's From() and compare the destinations and octets that come
 * back; others call the link directly to send, to register as a foreign device or to act as a
 * router port. Registration depends on order: a request goes out, the BBMD's result settles it,
 * and time then lets it lapse. The Network Port object is read along the way, to show that it
 * follows the state of the link.
 */
#include "Ipv4LinkFixture.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/datalink/ipv4/BACnetIPPacket.h"
#include "support/Coding.h"

namespace QVRBACnetStack {
namespace {

constexpr const char* kBbmd = "10.0.1.5";
constexpr const char* kWhoIs = "81 0B 00 08 01 00 10 08";
constexpr const char* kAccepted = "81 00 00 06 00 00";

using Ipv4Link = Ipv4LinkFixture;

TEST_F(Ipv4Link, RefusesRequestsToABbmdUnlessTheyWereBroadcast) {
  // Each request with the low octet of the result code that refuses it: Register-Foreign-Device,
  // function 05, draws 00 30.
  const std::pair<const char*, std::string> kNaks[] = {
      {"81 01 00 04", "10"},
      {"81 02 00 04", "20"},
      {"81 05 00 06 00 3C", "30"},
      {"81 06 00 04", "40"},
      {"81 08 00 0A 0A 00 03 07 BA C0", "50"},
      {"81 09 00 08 01 00 10 08", "60"},
  };
  for (const auto& [request, nak] : kNaks) {
    EXPECT_EQ(From(kNeighbour, request), Sent{"192.168.1.20: 81 00 00 06 00 " + nak});
    // The broadcast address of the /24, the limited broadcast and a multicast group. None may draw
    // a refusal, or one request would be answered by each node that hears it.
    for (const char* broadcast : {"192.168.1.255", "255.255.255.255", "239.1.2.3"}) {
      EXPECT_EQ(From(kNeighbour, request, broadcast), Sent{}) << request;
    }
  }
  Link().SetLocalSubnetMask(Hex("FF FF FF FE"));
  EXPECT_EQ(From(kNeighbour, "81 02 00 04", "192.168.1.11").size(), 1u) << "a /31 has no broadcast address";
}

TEST_F(Ipv4Link, StaysSilentOnWhatItCannotOrNeedNotAnswer) {
  // Among these, one frame is cut inside its header, one states nine octets but has eight, and one
  // states four and so has no NPDU. The last is a confirmed request in a broadcast; the same
  // request by unicast draws a Reject in the next test.
  for (const char* frame :
       {"81 0A 00", "81 0C 00 04", "81 0A 00 09 01 00 10 08", "81 0A 00 04 01 00 10 08", "81 03 00 04", "81 07 00 04",
        kAccepted, "81 04 00 0A 0A 00 01 09 BA C0", "81 0B 00 0A 01 04 00 05 01 7F"}) {
    EXPECT_EQ(From(kNeighbour, frame), Sent{}) << frame;
  }
  // The sender's address has five octets, so half of its port is missing.
  host.ReceiveIp(kWhoIs, "C0 A8 01 14 BA");
  EXPECT_EQ(TakeSent(), Sent{});
}

TEST_F(Ipv4Link, AnswersByUnicastAndAnnouncesByBroadcast) {
  // Service 7F is unknown, so the answer is a Reject for invoke ID 1 with reason 9, unrecognized
  // service.
  EXPECT_EQ(From(kNeighbour, "81 0A 00 0A 01 04 00 05 01 7F"), Sent{"192.168.1.20: 81 0A 00 09 01 00 60 01 09"});
  EXPECT_EQ(Functions(From(kNeighbour, "81 0A 00 08 01 00 10 08 EE")), Sent{"192.168.1.20: 81 0A"});
  EXPECT_EQ(Functions(From(kNeighbour, kWhoIs)), Sent{"all: 81 0B"});
  EXPECT_EQ(Functions(From(kBbmd, "81 04 00 0E 0A 00 01 09 BA C0 01 00 10 08")), Sent{"all: 81 0B"});
}

TEST_F(Ipv4Link, AForwardedMessageIsFromItsOriginIfThatCanBeANode) {
  // An origin with port 0, host 0, the local broadcast address or a multicast address cannot be
  // answered. The message then counts as coming from the BBMD that forwarded it.
  const std::pair<std::string, std::string> kCases[] = {
      {"0A 00 01 09 BA C0", "10.0.1.9"}, {"0A 00 01 09 00 00", kBbmd}, {"00 00 00 00 BA C0", kBbmd},
      {"C0 A8 01 FF BA C0", kBbmd},      {"E0 00 00 01 BA C0", kBbmd},
  };
  std::string heardFrom;
  host.callbacks.HookIAm = [&](auto, auto, auto, auto, const PeerFields& peer) {
    heardFrom = ToHex(peer.connectionString);
  };
  for (const auto& [origin, peer] : kCases) {
    // Cleared for each case, so that an I-Am that is not reported cannot pass with the address of
    // the case before.
    heardFrom.clear();
    From(kBbmd, "81 04 00 1A " + origin + " 01 00 10 00 C4 02 00 00 07 22 05 C4 91 03 21 01");
    EXPECT_EQ(heardFrom, ToHex(Address(peer))) << origin;
  }
}

TEST_F(Ipv4Link, ABroadcastOfOurOwnGoesToTheAddressThatItNames) {
  BACnetIPPacket packet;
  // The packet is decoded as an Original-Unicast-NPDU. The broadcast flag in the parameters turns
  // it into function 0B on sending.
  ASSERT_TRUE(DecodeAll(packet, "81 0A 00 08 01 00 10 08"));
  BACnetNetworkParameters parameters;
  parameters.SetClientNetworkParameters(Address("10.0.2.255"), DataLinkType::ipv4, /*broadcast=*/true, kLocalNetwork,
                                        {});
  ASSERT_TRUE(Link().ProcessOutgoingPacket(&host.Device(), parameters, packet));
  EXPECT_EQ(host.sent.at(0).Hex(), kWhoIs);
  EXPECT_EQ(ToHex(host.sent[0].peer), "0A 00 02 FF BA C0");
  EXPECT_TRUE(host.sent[0].broadcast);
}

TEST_F(Ipv4Link, ARouterPortDropsItsOwnBroadcast) {
  // An ordinary port still answers a Who-Is that bears its own address.
  EXPECT_EQ(From(kOwn, kWhoIs).size(), 1u);
  Link().SetRouterPort(1);
  // Dropping the frame counts as having processed it, hence true with nothing sent.
  EXPECT_TRUE(Link().ProcessIncomingPacket(Hex(kWhoIs), Address(kOwn), {}));
  EXPECT_EQ(TakeSent(), Sent{});
}

TEST_F(Ipv4Link, ARequestThatTheHostDidNotTakeIsNotRetried) {
  BACnetIPPacket packet;
  // A confirmed ReadProperty request, which expects an answer and would be repeated if a
  // transaction had been opened for it.
  ASSERT_TRUE(DecodeAll(packet, "81 0A 00 11 01 04 00 05 01 0C 0C 02 00 00 07 19 4F"));
  BACnetNetworkParameters parameters;
  parameters.SetClientNetworkParameters(Address(kNeighbour), DataLinkType::ipv4, /*broadcast=*/false, kLocalNetwork,
                                        {});
  host.sendsFail = true;
  BACnetDataLinkLayer& links = host.stack.GetDataLinkLayer();
  EXPECT_FALSE(links.ProcessOutgoingPacket(&host.Device(), parameters, DataLinkType::ipv4, packet));
  EXPECT_TRUE(links.DidLastHostSendFail());
  host.sendsFail = false;
  BACnetIPPacket empty;
  // An empty packet fails before the host is asked to send, and the flag of the earlier failure
  // must not survive this call.
  EXPECT_FALSE(links.ProcessOutgoingPacket(&host.Device(), parameters, DataLinkType::ipv4, empty));
  EXPECT_FALSE(links.DidLastHostSendFail()) << "that one was not the host's fault";
  host.Advance(30);
  EXPECT_EQ(TakeSent(), Sent{});

  // The counter-check: the same request, once the host takes it, is repeated while no answer
  // comes, so the silence above was not for want of time.
  EXPECT_TRUE(Link().ProcessOutgoingPacket(&host.Device(), parameters, packet));
  host.Advance(30);
  EXPECT_GT(TakeSent().size(), 1u);
}

TEST_F(Ipv4Link, AForeignDeviceBroadcastsThroughItsBbmdUntilItsRegistrationLapses) {
  ASSERT_TRUE(Link().RegisterAsForeignDevice(Address(kBbmd), 60));
  EXPECT_EQ(TakeSent(), Sent{"10.0.1.5: 81 05 00 06 00 3C"});
  // Neither result settles the registration: the first does not come from the BBMD, and the second
  // refuses a broadcast distribution, code 00 60, and not a registration.
  From(kNeighbour, kAccepted);
  From(kBbmd, "81 00 00 06 00 60");
  EXPECT_FALSE(Link().IsForeignDevice());

  // The acceptance makes the link a foreign device, and the device announces itself with an I-Am
  // through the BBMD.
  const Sent iAm = From(kBbmd, kAccepted);
  ASSERT_EQ(Functions(iAm), Sent{"10.0.1.5: 81 09"});
  EXPECT_NE(iAm[0].find("01 20 FF FF 00 FF 10 00 C4 02 05 EF 9E"), std::string::npos);
  EXPECT_EQ(host.Read(kPortObject, PropertyId::bacnetIpMode), "91 01");
  EXPECT_EQ(host.Read(kPortObject, PropertyId::fdBbmdAddress), "0E 1C 0A 00 01 05 0F 1A BA C0");
  EXPECT_EQ(host.Read(kPortObject, PropertyId::fdSubscriptionLifetime), "21 3C");

  host.Advance(50);
  Link().RegisterAsForeignDevice(Address(kBbmd), 60);
  TakeSent();
  EXPECT_EQ(From(kBbmd, kAccepted), Sent{}) << "a renewal is not announced";
  // The lifetime counts from the renewal. After 60 seconds, 110 after the first acceptance,
  // broadcasts still go to the BBMD; one second later they are local again.
  host.Advance(60);
  EXPECT_EQ(Functions(From(kNeighbour, kWhoIs)), Sent{"10.0.1.5: 81 09"});
  host.Advance(1);
  EXPECT_EQ(Functions(From(kNeighbour, kWhoIs)), Sent{"all: 81 0B"});
  EXPECT_EQ(host.Read(kPortObject, PropertyId::bacnetIpMode), "91 00");
}

TEST_F(Ipv4Link, ALapseWithoutItsDeviceSaysOnlyThat) {
  ASSERT_TRUE(Link().RegisterAsForeignDevice(Address(kBbmd), 60));
  From(kBbmd, kAccepted);
  host.stack.GetDatabase().DeleteDevice(FakeHost::kDevice);
  // Hides the fixture's capture and starts after the deletion, so that the lines examined belong
  // to the lapse.
  LogCapture log;
  host.Advance(61);
  EXPECT_FALSE(Link().IsForeignDevice());
  const std::string lines = log.Take();
  EXPECT_NE(lines.find("Unable to get the main device"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("Failed to reset"), std::string::npos) << lines;
}

TEST_F(Ipv4Link, ANakEndsTheRegistration) {
  Link().RegisterAsForeignDevice(Address(kBbmd), 60);
  From(kBbmd, kAccepted);
  Link().RegisterAsForeignDevice(Address(kBbmd), 60);
  From(kBbmd, "81 00 00 06 00 30");
  // An acceptance that follows the refusal answers no open request, so it does not bring the
  // registration back.
  From(kBbmd, kAccepted);
  EXPECT_FALSE(Link().IsForeignDevice());
  EXPECT_EQ(host.Read(kPortObject, PropertyId::bacnetIpMode), "91 00");
}

}  // namespace
}  // namespace QVRBACnetStack

/*
 * Checks the IPv6 data link together with its BVLL coding and its table of VMAC bindings. The
 * coding and the table are tested on their own; the other tests feed frames to the link from
 * numbered nodes and compare what it sends, each frame marked with the node that it goes to. The
 * link's state builds up within a test: bindings are learnt from received frames, frames wait for
 * an address to be resolved, and registrations age as the host's clock is advanced. Order and
 * waiting times therefore matter, and a step moved within a test can change the results after it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "stack/database/BACnetDBDevice.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/ipv6/BACnetDataLinkIPv6.h"
#include "stack/datalink/ipv6/BACnetIPv6Packet.h"
#include "support/Coding.h"
#include "support/FakeHost.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;
using enum PropertyId;

// Node n lives at [2001::n]:47808 and has the VMAC 00 00 n. This stack is node 1, under its device's VMAC 05 EF 9E.
constexpr uint8_t kSelf = 1;
constexpr uint8_t kGroup = 0;
const std::string kWhoIs = "01 00 10 08";

// Sixteen octets of IPv6 address and two of port, BA C0 being 47808. Node 0 gives the link-local
// multicast group FF02::BAC0, so a test can name it like a node.
BIpv6Address At(uint8_t node) {
  if (node == kGroup) return {0xFF, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xBA, 0xC0, 0xBA, 0xC0};
  return {0x20, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, node, 0xBA, 0xC0};
}

std::string AddressHex(uint8_t node) { return ToHex(At(node)); }
std::string VmacHex(uint8_t node) { return ToHex(Ipv6Vmac{0, 0, node}); }

// Gives each test a device with one IPv6 port at node 1, and helpers that write frames without
// their BVLL header and read sent ones by node number.
class Ipv6Link : public testing::Test {
 protected:
  static constexpr BACnetObjectIdentifier kPort{ObjectType::networkPort, 6};

  Ipv6Link() {
    host.callbacks.CallbackReinitializeDevice = [](auto&&...) { return true; };
    EXPECT_TRUE(AddPort(kPort.GetInstance()));
    // The link has to know its own address to recognise its own broadcasts when they come back,
    // and to name itself as origin in what it forwards.
    link.SetLocalAddress(At(kSelf));
    host.Run();
    host.TakeSent();
  }

  bool AddPort(uint32_t instance) {
    return host.stack.AddNetworkPortObjectWithNetworkNumber(FakeHost::kDevice, instance, NetworkType::ipv6,
                                                            ProtocolLevel::bacnetApplication, 0,
                                                            NetworkNumberQuality::unknown);
  }

  // Each as "<node>: <frame>", where node 0 is the group.
  std::vector<std::string> Sent() {
    std::vector<std::string> frames;
    for (const FakeHost::Frame& frame : host.TakeSent()) {
      // Octet 15 is the last one of the IPv6 address, where At() puts the node number. A broadcast
      // reads as 0 whatever address it carries.
      frames.push_back(std::to_string(frame.broadcast ? kGroup : frame.peer.at(15)) + ": " + frame.Hex());
    }
    return frames;
  }

  // `fields` follow the length. Answers what was sent in turn.
  std::vector<std::string> Receive(uint8_t from, uint8_t function, const std::string& fields, uint8_t to = kSelf) {
    // Function and length start as zeros and are filled in below, so that a test writes the fields
    // alone. A VMAC and a Who-Is of four octets make 11 octets in all, length 00 0B.
    std::vector<uint8_t> frame = Hex("82 00 00 00 " + fields);
    frame[1] = function;
    WriteBigEndian(MutableOctets(frame).subspan(2, 2), frame.size());
    link.ProcessIncomingPacket(frame, At(from), At(to));
    return Sent();
  }

  // A unicast to VMAC 00 00 07 that ends in `mark`.
  bool SendToVmac(uint8_t mark) {
    std::vector<uint8_t> frame = Hex("82 01 00 0D 05 EF 9E 00 00 07 01 00");
    frame.push_back(mark);
    // True also when the frame is merely held until its peer's address is known. The mark tells
    // later which of several frames came out.
    return link.SendEncodedPacket(frame, Hex("00 00 07"), false) == frame.size();
  }

  std::vector<std::string> After(uint64_t seconds) {
    host.Advance(seconds);
    return Sent();
  }

  // Node 2 becomes the one peer BBMD, and nodes 8 and 9 register as foreign devices for 60 seconds
  // each. The lists of recipients in the tests rest on these three.
  void BecomeBbmd() {
    ASSERT_TRUE(link.SetMode(IPMode::bbmd) && link.AddBroadcastDistributionTableEntry(At(2)));
    for (const uint8_t node : {8, 9}) {
      ASSERT_THAT(Receive(node, 0x09, VmacHex(node) + " 00 3C"),
                  ElementsAre(std::to_string(node) + ": 82 00 00 09 05 EF 9E 00 00"));
    }
  }

  LogCapture log;
  FakeHost host;
  // Device and link are references taken from the host, so they have to be declared after it. Both
  // are bound before the constructor's body adds the port.
  BACnetDBDevice& device = host.AddIpDevice();
  BACnetDataLinkIPv6& link = host.stack.GetDataLinkLayer().GetIpv6DataLink();
};

TEST(Ipv6Bvll, RefusesWhatIsMalformedAndIgnoresTrailingOctets) {
  using enum BACnetIPv6BVLL::DecodeResult;
  // The length errors differ: a unicast that ends with its header, an Address-Resolution one octet
  // too long, a stated 9 with 8 octets present, and a Forwarded-NPDU without room for its origin.
  // In the last case the stated 8 ends the message, and FF FF is left out of the NPDU.
  const std::pair<const char*, BACnetIPv6BVLL::DecodeResult> cases[] = {
      {"82 00 00", tooShort},
      {"81 06 00 07 00 00 07", wrongType},
      {"82 0B 00 07 00 00 07", unknownFunction},
      {"82 01 00 0A 00 00 07 05 EF 9E", lengthError},
      {"82 03 00 0B 00 00 07 05 EF 9E 00", lengthError},
      {"82 02 00 09 00 00 07 01", lengthError},
      {"82 08 00 08 00 00 07 01", lengthError},
      {"82 02 00 08 00 00 07 01 FF FF", decoded},
  };
  for (const auto& [hex, expected] : cases) {
    const std::vector<uint8_t> datagram = Hex(hex);
    BACnetIPv6BVLL::Message message;
    EXPECT_EQ(BACnetIPv6BVLL::Decode(datagram, message), expected) << hex;
    // A refused message leaves the NPDU empty, so no octets of a malformed frame are passed on.
    EXPECT_EQ(ToHex(message.npdu), expected == decoded ? "01" : "") << hex;
  }
}

TEST(Ipv6Bvll, AHeaderForAnNpduTakesAnyLengthOfIt) {
  using enum Bvll6Function;
  // The length field has two octets and counts the header: 7 + 65528 gives 65535, which just fits,
  // while one octet more would overflow and is refused. Results and resolution messages carry no
  // NPDU, so a length of 1 is refused for them.
  const struct {
    Bvll6Function function;
    size_t npduLength;
    size_t headerLength;  // 0: refused
  } kCases[] = {
      {originalUnicastNpdu, 0, 10},
      {originalBroadcastNpdu, 0, 7},
      {distributeBroadcastToNetwork, 0, 7},
      {originalBroadcastNpdu, 65528, 7},
      {originalBroadcastNpdu, 65529, 0},
      {forwardedNpdu, 0, 0},
      {result, 0, 9},
      {result, 1, 0},
      {addressResolution, 1, 0},
      {virtualAddressResolution, 1, 0},
  };
  for (const auto& [function, npduLength, headerLength] : kCases) {
    std::array<uint8_t, BACnetIPv6BVLL::kMaxHeaderLength> header{};
    EXPECT_EQ(BACnetIPv6BVLL::Encode({.function = function}, npduLength, header), headerLength)
        << static_cast<unsigned>(function) << " with " << npduLength;
  }
  std::array<uint8_t, BACnetIPv6BVLL::kMaxHeaderLength> header{};
  ASSERT_EQ(BACnetIPv6BVLL::Encode({.function = originalBroadcastNpdu}, 0, header), 7u);
  EXPECT_EQ(ToHex(Octets(header).first(7)), "82 02 00 07 00 00 00");
}

TEST_F(Ipv6Link, AnswersRequestsAndResolutionForItsOwnVmacOnly) {
  const std::string readObjectType = " 01 04 00 05 01 0C 0C 02 05 EF 9E 19 4F";
  EXPECT_THAT(Receive(7, 0x01, "00 00 07 05 EF 9E" + readObjectType),
              ElementsAre("7: 82 01 00 1A 05 EF 9E 00 00 07 01 00 30 01 0C 0C 02 05 EF 9E 19 4F 3E 91 08 3F"));
  // The destination VMAC is not that of this node, so the request is not answered even though it
  // came to the right address.
  EXPECT_THAT(Receive(7, 0x01, "00 00 07 3F FF FF" + readObjectType), IsEmpty());
  // The request was enough to learn the sender: its VMAC under context tag 0, then under tag 1 the
  // 18 octets of its address and port.
  EXPECT_EQ(host.Read(kPort, virtualMacAddressTable), "0B 00 00 07 1D 12 " + AddressHex(7));

  EXPECT_THAT(Receive(7, 0x03, "00 00 07 05 EF 9E", kGroup), ElementsAre("7: 82 05 00 0A 05 EF 9E 00 00 07"));
  EXPECT_THAT(Receive(7, 0x03, "00 00 07 00 00 08", kGroup), IsEmpty());
  // A forwarded resolution is answered to the origin that it names, node 8, and not to node 2,
  // which passed it on. In the next line the origin is the group, which must not be answered.
  EXPECT_THAT(Receive(2, 0x04, "00 00 08 05 EF 9E " + AddressHex(8)), ElementsAre("8: 82 05 00 0A 05 EF 9E 00 00 08"));
  EXPECT_THAT(Receive(2, 0x04, "00 00 08 05 EF 9E " + AddressHex(kGroup)), IsEmpty());
  EXPECT_THAT(Receive(7, 0x06, "00 00 07"), ElementsAre("7: 82 07 00 0A 05 EF 9E 00 00 07"));
  EXPECT_THAT(Receive(7, 0x06, "00 00 07", kGroup), IsEmpty());
  // The link's own broadcast, heard again through the group, is not processed.
  EXPECT_THAT(Receive(kSelf, 0x02, "05 EF 9E " + kWhoIs, kGroup), IsEmpty());

  // It is no BBMD.
  EXPECT_THAT(Receive(7, 0x09, "00 00 07 00 3C"), ElementsAre("7: 82 00 00 09 05 EF 9E 00 90"));
  EXPECT_THAT(Receive(7, 0x0A, "00 00 07 " + AddressHex(7)), ElementsAre("7: 82 00 00 09 05 EF 9E 00 A0"));
  EXPECT_THAT(Receive(7, 0x0C, "00 00 07 " + kWhoIs), ElementsAre("7: 82 00 00 09 05 EF 9E 00 C0"));

  // An hour without traffic empties the table.
  host.Advance(3600);
  EXPECT_EQ(host.Read(kPort, virtualMacAddressTable), "");
}

TEST(Ipv6VmacTable, ABindingInUseGivesWayToNobody) {
  LogCapture log;
  VmacTable table;
  const Ipv6Vmac vmac{0, 0, 7};
  // Offers one binding and returns the node that the table then holds for the VMAC. The last
  // argument is the time in seconds, or none if there is no clock. The lookup may be dereferenced
  // because the first call stores an entry and the later ones keep or replace it.
  const auto learn = [&](uint8_t node, bool forwarded, std::optional<uint64_t> now) {
    table.Learn(vmac, At(node), forwarded, now);
    return table.FindAddress(vmac)->at(15);
  };
  EXPECT_EQ(learn(2, true, 0), 2);
  // A binding learnt from a forwarded message is not found by its address.
  EXPECT_FALSE(table.FindVmacByAddress(At(2)));
  EXPECT_EQ(learn(3, false, 0), 3) << "hearsay gives way to the peer itself";
  EXPECT_EQ(learn(4, true, 59), 3);
  // The binding to node 3 dates from second 0. Another node is turned away at 59 and takes it over
  // at 60, when it counts as no longer in use.
  EXPECT_EQ(learn(4, false, 59), 3);
  EXPECT_EQ(learn(4, false, 60), 4);
  EXPECT_EQ(learn(5, true, std::nullopt), 4);

  // Fills the table next to the one entry for vmac, which was last learnt at second 60. At 119
  // that entry is 59 seconds old and still protected, so a newcomer is refused; at 120 it is the
  // one that gives way.
  for (uint8_t node = 1; node < VmacTable::kCapacity; ++node) ASSERT_TRUE(table.Learn({0, 1, node}, At(9), false, 100));
  EXPECT_FALSE(table.Learn({0, 2, 0}, At(9), false, 119));
  EXPECT_TRUE(table.Learn({0, 2, 0}, At(9), false, 120));
  EXPECT_FALSE(table.FindAddress(vmac));
}

TEST_F(Ipv6Link, HoldsFourFramesWhileItAsksForTheirPeer) {
  const std::string request = "0: 82 03 00 0A 05 EF 9E 00 00 07";
  // Four frames for the same unknown peer cause one request, not four. The fifth finds the places
  // taken and is refused.
  for (const uint8_t mark : {1, 2, 3, 4}) ASSERT_TRUE(SendToVmac(mark));
  EXPECT_THAT(Sent(), ElementsAre(request));
  EXPECT_FALSE(SendToVmac(5));
  host.Advance(2);
  // The places are still taken, but an identical frame does not need another one. It is accepted
  // and its waiting time starts again at second 2.
  EXPECT_TRUE(SendToVmac(4)) << "a repeat waits anew";
  EXPECT_THAT(After(1), ElementsAre(request));

  EXPECT_THAT(Receive(kGroup, 0x05, "00 00 07 05 EF 9E"), IsEmpty()) << "a forged answer";
  // At second 3 the frames marked 1 to 3, which waited since the start, have been given up. The
  // repeated 4 is still held and goes out.
  EXPECT_THAT(Receive(7, 0x05, "00 00 07 05 EF 9E"), ElementsAre("7: 82 01 00 0D 05 EF 9E 00 00 07 01 00 04"));

  // Here the address is known and the VMAC is not, so the link asks node 8 for it with function
  // 06. The answer's 00 00 08 replaces the FF FF FF in the held frame.
  link.SendEncodedPacket(Hex("82 01 00 0C 05 EF 9E FF FF FF 01 00"), At(8), false);
  EXPECT_THAT(Sent(), ElementsAre("8: 82 06 00 07 05 EF 9E"));
  EXPECT_THAT(Receive(8, 0x07, "00 00 08 05 EF 9E"), ElementsAre("8: 82 01 00 0C 05 EF 9E 00 00 08 01 00"));
}

// A frame that cannot wait for its peer is the holding's refusal, also when the device sends it.
TEST_F(Ipv6Link, AFrameThatCannotBeHeldIsRefusedByTheHolding) {
  // Without a clock a waiting time cannot be measured, so the frame is refused and not held
  // without limit.
  host.callbacks.CallbackGetSystemTime = nullptr;
  EXPECT_FALSE(SendToVmac(1));
  BACnetIPv6Packet packet;
  ASSERT_TRUE(DecodeAll(packet, "01 00 10 08"));
  BACnetNetworkParameters parameters;
  parameters.SetClientNetworkParameters(Hex("00 00 07"), DataLinkType::ipv6, /*broadcast=*/false, kLocalNetwork, {});
  // Drops the lines of the first attempt, so that the reporter found below belongs to the sending
  // by the device.
  log.Take();
  link.ProcessOutgoingPacket(&device, parameters, packet);
  EXPECT_EQ(ReporterOf(log.Take(), "without CallbackGetSystemTime the message cannot be held"),
            "QVRBACnetStack::BACnetDataLinkIPv6::HoldForResolution");
}

TEST_F(Ipv6Link, ADeviceWithoutAnInstanceDrawsAVmacThatNobodyElseHas) {
  device.SetUnconfigured(true);
  // Loop() makes the link draw a VMAC and ask the group whether someone has it. A first digit of 4
  // to 7 keeps drawn VMACs apart from those made of device instances, which end at 3F FF FF.
  const auto takeCheckedVmac = [&] {
    link.Loop();
    const std::vector<std::string> sent = Sent();
    EXPECT_THAT(sent, ElementsAre(testing::MatchesRegex("0: 82 03 00 0A [4-7].*")));
    // "0: 82 03 00 0A " takes 15 characters, and the three octets of the source VMAC take the next
    // 8.
    return sent.at(0).substr(15, 8);
  };
  const std::string first = takeCheckedVmac();
  EXPECT_THAT(Receive(7, 0x03, first + " " + first, kGroup), ElementsAre("7: 82 05 00 0A " + first + " " + first));
  EXPECT_THAT(Receive(7, 0x03, "00 00 07 05 EF 9E", kGroup), IsEmpty());
  // An answer for the drawn VMAC means that another node has it, so the next Loop() has to draw
  // and check a new one.
  Receive(7, 0x05, first + " " + first);
  EXPECT_NE(takeCheckedVmac(), first);
}

TEST_F(Ipv6Link, ABbmdPassesEachBroadcastToThoseWhoHaveNotHeardIt) {
  BecomeBbmd();
  // The range 1 to 1 leaves out this device, so no I-Am mixes with the forwarded frames.
  const std::string npdu = "01 00 10 08 09 01 19 01";  // asks for another device
  const auto forwarded = [&](int to, uint8_t origin) {
    return std::to_string(to) + ": 82 08 00 21 " + VmacHex(origin) + " " + AddressHex(origin) + " " + npdu;
  };
  // The nodes on the link heard this through the group already. It goes on to the peer BBMD and
  // both foreign devices, but not to the group again.
  EXPECT_THAT(Receive(7, 0x02, "00 00 07 " + npdu, kGroup),
              ElementsAre(forwarded(2, 7), forwarded(8, 7), forwarded(9, 7)));
  EXPECT_THAT(Receive(7, 0x02, "00 00 07 " + npdu), IsEmpty());
  // From foreign device 8 the broadcast goes to the group, the peer and the other foreign device,
  // but not back to 8.
  EXPECT_THAT(Receive(8, 0x0C, "00 00 08 " + npdu), ElementsAre(forwarded(0, 8), forwarded(2, 8), forwarded(9, 8)));
  const std::string fromAfar = "00 00 05 " + AddressHex(5) + " " + npdu;
  // A peer's forwarded message goes to the group and the foreign devices and not to BBMDs, which
  // would make it circulate. It has to come by unicast and from a node in the distribution table,
  // as the next two cases show.
  EXPECT_THAT(Receive(2, 0x08, fromAfar), ElementsAre(forwarded(0, 5), forwarded(8, 5), forwarded(9, 5)));
  EXPECT_THAT(Receive(2, 0x08, fromAfar, kGroup), IsEmpty());
  EXPECT_THAT(Receive(3, 0x08, fromAfar), IsEmpty());

  const std::string resolution = ": 82 04 00 1C 00 00 08 00 00 05 " + AddressHex(8);
  // The BBMD does not know node 5, so it spreads the question with the address of node 8 as
  // origin, and the owner can answer there directly. Node 7 is not registered and is refused below
  // with 00 30.
  EXPECT_THAT(Receive(8, 0x03, "00 00 08 00 00 05"), ElementsAre("0" + resolution, "2" + resolution, "9" + resolution));
  EXPECT_THAT(Receive(7, 0x03, "00 00 07 00 00 05"), ElementsAre("7: 82 00 00 09 05 EF 9E 00 30"));

  link.SendEncodedPacket(Hex("82 02 00 0B 05 EF 9E " + kWhoIs), {}, true);
  const std::string own = ": 82 08 00 1D 05 EF 9E " + AddressHex(kSelf) + " " + kWhoIs;
  // The group gets the broadcast as it was written; the other three get it as a Forwarded-NPDU
  // with this node as origin.
  EXPECT_THAT(Sent(), ElementsAre(StartsWith("0: 82 02"), "2" + own, "8" + own, "9" + own));
}

TEST_F(Ipv6Link, TheBbmdsTablesKeepTheirLimitsAndTheirTimes) {
  BecomeBbmd();
  EXPECT_FALSE(link.AddBroadcastDistributionTableEntry(At(kSelf)));
  // Node 2 is in the table already, and adding it again succeeds without taking a second place.
  // Nodes 3 to 17 bring the table to 16 entries, so 18 is refused.
  for (uint8_t node = 2; node <= 18; ++node) EXPECT_EQ(link.AddBroadcastDistributionTableEntry(At(node)), node < 18);

  EXPECT_THAT(Receive(7, 0x0A, "00 00 07 " + AddressHex(9)), ElementsAre("7: 82 00 00 09 05 EF 9E 00 00"));
  // An entry lives for its 60 seconds and 30 more. At 89 seconds the table still shows one second
  // remaining, and at 90 the registration is gone and node 8 is refused.
  host.Advance(89);
  EXPECT_EQ(host.Read(kPort, bbmdForeignDeviceTable), "0D 12 " + AddressHex(8) + " 19 3C 29 01");
  host.Advance(1);
  EXPECT_THAT(Receive(8, 0x0C, "00 00 08 " + kWhoIs), ElementsAre("8: 82 00 00 09 05 EF 9E 00 C0"));

  const auto registers = [&](uint8_t node) {
    return Receive(node, 0x09, VmacHex(node) + " 00 3C").at(0).ends_with("00 00");
  };
  // Nodes 10 to 137 take 128 places, so 138 is refused. Node 10 may still renew, because it keeps
  // the place that it has.
  for (uint8_t node = 10; node <= 138; ++node) EXPECT_EQ(registers(node), node < 138);
  EXPECT_TRUE(registers(10));
}

TEST_F(Ipv6Link, AForeignDeviceBacksOffRenewsAndReportsALapse) {
  const auto request = ElementsAre("2: 82 09 00 09 05 EF 9E 01 2C");
  ASSERT_TRUE(link.RegisterAsForeignDevice(At(2), 300));
  EXPECT_THAT(Sent(), request);
  // After each refusal the wait before the next request doubles.
  for (const uint64_t wait : {20, 40, 80}) {
    Receive(2, 0x00, "00 00 02 00 90");
    EXPECT_THAT(After(wait - 1), IsEmpty());
    EXPECT_THAT(After(1), request);
  }
  Receive(2, 0x00, "00 00 02 00 00");

  std::vector<uint8_t> broadcast = Hex("82 02 05 E7 05 EF 9E");
  broadcast.resize(1511);
  // A foreign device does not use the group: the broadcast goes to its BBMD as function 0C, with
  // its length unchanged.
  link.SendEncodedPacket(broadcast, {}, true);
  EXPECT_THAT(Sent(), ElementsAre(StartsWith("2: 82 0C 05 E7 05 EF 9E")));
  broadcast.resize(1512);
  EXPECT_EQ(link.SendEncodedPacket(broadcast, {}, true), 0u);
  EXPECT_THAT(Receive(3, 0x08, "00 00 05 " + AddressHex(5) + " " + kWhoIs), IsEmpty()) << "not from its BBMD";

  // Renewal is due at half the lifetime, 150 of 300 seconds.
  EXPECT_THAT(After(149), IsEmpty());
  EXPECT_THAT(After(1), request);
  // The renewal stays unanswered and is repeated, 14 times in 149 seconds, while the registration
  // still holds. The lapse shows in the reliability only at second 300.
  EXPECT_EQ(After(149).size(), 14u);
  EXPECT_EQ(host.Read(kPort, reliability), "91 00");
  After(1);
  EXPECT_EQ(host.Read(kPort, reliability), "91 13");

  link.RegisterAsForeignDevice(At(3), 300);
  // Changing the BBMD first deletes the entry for this node at the old one and then registers at
  // the new one. The fault of the lapsed registration is cleared with it.
  EXPECT_THAT(Sent(), ElementsAre("2: 82 0A 00 19 05 EF 9E " + AddressHex(kSelf), StartsWith("3: 82 09")));
  EXPECT_EQ(host.Read(kPort, reliability), "91 00");
}

TEST_F(Ipv6Link, FollowsItsDeviceToANewInstance) {
  // The VMAC comes from the device's instance, so one instance higher turns 05 EF 9E into 05 EF
  // 9F. The link must find its device under the new number and stop answering for the old VMAC.
  ASSERT_TRUE(device.UpdateObjectIdentifier(FakeHost::kDeviceObject, {ObjectType::device, FakeHost::kDevice + 1}));
  EXPECT_EQ(link.FindClaimingDevice(), &device);
  EXPECT_THAT(Receive(7, 0x03, "00 00 07 05 EF 9F", kGroup), ElementsAre("7: 82 05 00 0A 05 EF 9F 00 00 07"));
  EXPECT_THAT(Receive(7, 0x03, "00 00 07 05 EF 9E", kGroup), IsEmpty());
}

TEST_F(Ipv6Link, TheNetworkPortConfiguresTheLinkAtActivation) {
  // The address under context tag 1 inside the opening and closing tag 0, then the port 47808
  // under tag 1.
  const std::string bbmdHost = "0E 1D 10 " + ToHex(Ipv6HostOf(At(2))) + " 0F 1A BA C0";
  const auto activate = [&] {
    return host.stack.ActivateNetworkPortPendingChanges(FakeHost::kDevice, kPort.GetInstance());
  };
  host.Serve(kPort, ipv6Address, Hex(ToHex(Ipv6HostOf(At(kSelf)))));
  host.Serve(kPort, bacnetIpv6UdpPort, 47808u);
  device.SetPropertyEnabled(kPort, command, true);
  device.SetPropertyWritable(kPort, command, true);
  ASSERT_EQ(host.Write(kPort, bacnetIpv6Mode, "91 01"), "ok");
  ASSERT_EQ(host.Write(kPort, fdBbmdAddress, bbmdHost), "ok");
  ASSERT_EQ(host.Write(kPort, fdSubscriptionLifetime, "22 01 2C"), "ok");
  ASSERT_TRUE(activate());
  EXPECT_THAT(Sent(), ElementsAre("2: 82 09 00 09 05 EF 9E 01 2C"));
  // Writing 2 to the command property sends the registration again without another activation.
  EXPECT_EQ(host.Write(kPort, command, "91 02"), "ok");
  EXPECT_THAT(Sent(), ElementsAre("2: 82 09 00 09 05 EF 9E 01 2C"));

  ASSERT_EQ(host.Write(kPort, bacnetIpv6Mode, "91 02"), "ok");
  // The entry for the distribution table is the same host and port, wrapped in one more pair of
  // tags.
  ASSERT_EQ(host.Write(kPort, bbmdBroadcastDistributionTable, "0E " + bbmdHost + " 0F"), "ok");
  ASSERT_TRUE(activate());
  // Leaving foreign device mode takes the entry back at node 2. The broadcast in the next line is
  // forwarded there, which shows that the written table is in use.
  EXPECT_THAT(Sent(), ElementsAre(StartsWith("2: 82 0A")));
  EXPECT_THAT(Receive(7, 0x02, "00 00 07 01 00 10 08 09 01 19 01", kGroup), ElementsAre(StartsWith("2: 82 08")));

  // The one link serves another port only when this one is gone.
  EXPECT_FALSE(AddPort(7));
  EXPECT_THAT(log.Take(), HasSubstr("already serves Network Port object=[6]"));
  // Deleting the port object frees the link. The port that takes it over starts in normal mode and
  // does not inherit that of a BBMD.
  device.DeleteObject(kPort);
  EXPECT_TRUE(AddPort(7));
  EXPECT_EQ(link.GetMode(), IPMode::normal);
}

}  // namespace
}  // namespace QVRBACnetStack

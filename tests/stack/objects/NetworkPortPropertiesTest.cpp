/*
 * Drives network port objects through reads, writes and commands and compares the encoded answers.
 * A test usually adds ports with AddPort, sets what the fake host answers with host.Serve, then
 * writes with Force or host.Write. An accepted write is held as a pending change, which a read
 * normally shows in place of the host's value until discardChanges drops it. Error texts are class
 * and code: 2/32 is unknown-property, 2/37 value-out-of-range, 2/40 write-access-denied and 2/42
 * invalid-array-index. Where a step's own log lines matter, log.Take empties the log before it.
 */
#include <regex>
#include <set>

#include "NetworkPortFixture.h"
#include "stack/database/ports/NetworkPortServices.h"
#include "stack/network/BACnetNetworkParameters.h"
#include "stack/objects/ports/BACnetStackNetworkPortMSTP.h"
#include "stack/objects/ports/BACnetStackNetworkPortSC.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

using enum PropertyId;
using testing::Contains;
using testing::HasSubstr;
using NetworkPortProperties = NetworkPortFixture;

// "2001:db8::<last>"
std::string Ipv6Address(uint8_t last) { return "20 01 0D B8 00 00 00 00 00 00 00 00 00 00 00 " + ToHex({&last, 1}); }
// A host and port pair: 0E and 0F enclose the host, 1D 10 is context tag 1 with 16 octets of
// address, and 1A BA C0 is port 47808.
std::string Ipv6HostNPort(uint8_t last) { return "0E 1D 10 " + Ipv6Address(last) + " 0F 1A BA C0"; }

// A port that may not be made, and the line that says why.
struct RefusedPort {
  NetworkType type;
  NetworkPortParameters parameters;
  std::string_view line;
};

// What a BACnet/SC port was given, pending or active, written or mirrored, is gone after Reset.
TEST_F(NetworkPortProperties, AResetBACnetSCPortReadsAsANewOne) {
  // A property that is not served becomes "none", so the comparison also covers properties that a
  // new port does not answer.
  const auto answer = [](const BACnetStackNetworkPortSC& port, PropertyId property) {
    BACnetAbstractSyntaxType value;
    BACnetStackErrorContainer error;
    return port.GetNetworkPortProperty({property, std::nullopt, value, error}).IsServed() ? Encoded(value) : "none";
  };
  // An untouched port is the yardstick, so the expectations follow the defaults instead of
  // repeating them.
  const BACnetStackNetworkPortSC fresh({});
  BACnetStackNetworkPortSC port({});
  ASSERT_TRUE(port.SetSCPrimaryHubUri("wss://primary.example:4443"));
  // The hub URI is set before pending changes begin and the other settings after, so Reset has
  // both kinds to clear.
  ASSERT_TRUE(port.BeginPendingChanges());
  const BACnetObjectIdentifier issuer{ObjectType::file, 3};
  ASSERT_TRUE(port.SetIssuerCertificateFiles({&issuer, 1}));
  port.SetOperationalCertificateFile(BACnetObjectIdentifier{ObjectType::file, 1});
  ASSERT_TRUE(port.SetSCHubFunctionAcceptUris({"wss://hub.example:4443"}));
  ASSERT_TRUE(port.SetSCHubConnectorState(SCHubConnectorState::connectedToPrimary));
  port.SetSCHubFunctionEnable(true);
  port.SetDeviceAddressProxyEnable(true);
  port.Reset();
  EXPECT_FALSE(port.GetChangesPending());
  for (const PropertyId property :
       {scPrimaryHubUri, issuerCertificateFiles, operationalCertificateFile, scHubFunctionAcceptUris,
        scHubConnectorState, scHubFunctionEnable, changesPending, currentHealth}) {
    EXPECT_EQ(answer(port, property), answer(fresh, property)) << static_cast<unsigned>(property);
  }
  EXPECT_FALSE(port.GetActiveDeviceAddressProxy().enable);
  EXPECT_TRUE(port.GetActiveConfiguration().primaryHubUri.empty());
}

TEST_F(NetworkPortProperties, APortIsMadeOnlyWithParametersThatSuitItsType) {
  using enum ProtocolLevel;
  // Object instances have 22 bits, so 4194303 is the highest and 4194304 is one too many. A port
  // at the physical level must refer to 4194303, which stands for no port. Network 65535 is the
  // global broadcast, so no port can have it as its own number.
  const RefusedPort refused[] = {
      {NetworkType::arcnet, {}, ""},
      {NetworkType::ethernet, {}, "PANIC - Not yet implemented"},
      {NetworkType::ethernet, {.protocolLevel = physical, .referencePort = 1}, "must be 4194303"},
      {NetworkType::ipv6, {.protocolLevel = protocol}, "BACNET_APPLICATION only"},
      {NetworkType::mstp, {.networkNumber = 65535}, "invalid networkNumber"},
      {NetworkType::virtual_, {.protocolLevel = ProtocolLevel{4}}, ""},
      {NetworkType::virtual_, {.referencePort = 4194304}, ""},
  };
  BACnetDatabase& database = host.stack.GetDatabase();
  const BACnetObjectIdentifier port{ObjectType::networkPort, 5};
  for (const auto& [type, parameters, line] : refused) {
    EXPECT_FALSE(database.AddNetworkPortObject(FakeHost::kDevice, 5, type, parameters)) << line;
    EXPECT_THAT(log.Take(), HasSubstr(line));
    // A refusal must leave no object behind, because the next row and the Ethernet port at the end
    // use instance 5 again.
    EXPECT_FALSE(device.ObjectExists(port));
  }

  // Port 1 exists already. Neither the refused add nor the MS/TP call, although that one returns
  // true, may change its type from 5, IPv4.
  EXPECT_FALSE(database.AddNetworkPortObject(FakeHost::kDevice, FakeHost::kIpPort, NetworkType::arcnet, {}));
  EXPECT_TRUE(device.EnableNetworkPortMSTPProperties(FakeHost::kIpPort, {}));
  EXPECT_EQ(host.Read(kIpPort, networkType), "91 05");
  EXPECT_EQ(host.Read(kIpPort, referencePort), "error 2/32");

  // With the level set to physical the Ethernet port is accepted. Its referencePort was left out
  // and reads as 4194303, 3F FF FF in hex.
  ASSERT_TRUE(database.AddNetworkPortObject(FakeHost::kDevice, 5, NetworkType::ethernet, {.protocolLevel = physical}));
  EXPECT_EQ(host.Read(port, referencePort), "23 3F FF FF");
  EXPECT_EQ(host.Read(port, networkNumber), "error 2/32");
}

// The database checks first; these are the port's own refusals, made while it is built.
TEST_F(NetworkPortProperties, APortBuiltWithARefusedArgumentSaysSoAsItsConstructor) {
  using enum ProtocolLevel;
  const RefusedPort refused[] = {
      {NetworkType{8}, {}, "was removed in version 1 revision 18"},
      {NetworkType{12}, {}, "reserved for use by Ashrae"},
      {NetworkType{64}, {}, "for vendor proprietary"},
      {NetworkType::virtual_, {.protocolLevel = ProtocolLevel{4}}, "invalid protocolLevel value"},
      {NetworkType::virtual_, {.protocolLevel = physical, .referencePort = 5}, "requires referencePort=4194303"},
      {NetworkType::virtual_, {.referencePort = 4194304}, "is not a Network Port instance number"},
  };
  for (const auto& [type, parameters, line] : refused) {
    // Empties the log, so that ReporterOf sees the lines of this construction alone.
    log.Take();
    const BACnetStackNetworkPortBase port(type, parameters);
    EXPECT_EQ(ReporterOf(log.Take(), line), "QVRBACnetStack::BACnetStackNetworkPortBase::BACnetStackNetworkPortBase")
        << line;
    // A constructor cannot return a failure, so a refused type falls back to ethernet. The virtual
    // rows keep their type, as only their level or reference port is refused.
    EXPECT_EQ(port.GetNetworkType(), type == NetworkType::virtual_ ? type : NetworkType::ethernet) << line;
  }
}

TEST_F(NetworkPortProperties, AnObjectWithoutAStateIsUnknown) {
  const BACnetObjectIdentifier bare{ObjectType::networkPort, 5};
  // AddObject makes the object known to the device but gives it no port state. Reads and writes
  // then both end in 1/31, unknown-object.
  device.AddObject(bare);
  EXPECT_EQ(host.Read(bare, changesPending), "error 1/31");
  for (const PropertyId property : {maxManager, networkNumber, bacnetIpUdpPort, scHeartbeatTimeout}) {
    EXPECT_EQ(Force(bare, property, "21 05"), "error 1/31");
  }
}

TEST_F(NetworkPortProperties, EachTypeDerivesItsMacAddressAndApduLength) {
  // Ports 2 and 3 answer the same three octets, so this address follows neither the port's
  // instance nor its network number.
  EXPECT_EQ(host.Read(AddPort(2, NetworkType::ipv6), macAddress), "63 05 EF 9E");
  EXPECT_EQ(host.Read(AddPort(3, NetworkType::virtual_, 9), macAddress), "63 05 EF 9E");
  const auto mstp = AddPort(4, NetworkType::mstp);
  host.Serve(mstp, macAddress, Hex("07"));
  EXPECT_EQ(host.Read(mstp, macAddress), "61 07");
  // An MS/TP address is one octet, so two are refused. The pending 08 then hides the 07 that the
  // host still serves.
  EXPECT_FALSE(AssignPendingMstpMacAddress(device, 4, Hex("08 09"), host.callbacks));
  EXPECT_TRUE(AssignPendingMstpMacAddress(device, 4, Hex("08"), host.callbacks));
  EXPECT_EQ(host.Read(mstp, macAddress), "61 08");
  // 01 E0 is 480 octets for MS/TP, and 05 C4 below is 1476 for BACnet/IP.
  EXPECT_EQ(host.Read(mstp, apduLength), "22 01 E0");
  EXPECT_EQ(host.Read(kIpPort, apduLength), "22 05 C4");

  ASSERT_EQ(Force(kIpPort, ipAddress, "64 0A 00 00 01"), "ok");
  EXPECT_EQ(host.Read(kIpPort, macAddress), "65 06 C0 A8 01 0A BA C0");
  EXPECT_EQ(ToHex(GetNetworkPortMacAddress(device, FakeHost::kIpPort, host.callbacks).value()), "C0 A8 01 0A BA C0");
}

// One encoded value to write and the answer that the write must get.
struct WriteCase {
  BACnetObjectIdentifier port;
  PropertyId property;
  std::string value;
  std::string_view outcome;
};

TEST_F(NetworkPortProperties, AWriteIsCheckedAndHeldWithoutReachingTheHost) {
  const auto ipv6 = AddPort(2, NetworkType::ipv6);
  const auto mstp = AddPort(3, NetworkType::mstp, 7);
  const auto virtualPort = AddPort(4, NetworkType::virtual_, 9);
  // The length, hex 12, counts 18 octets: 16 for the address FF05::BAC0 given here and two for the
  // port, which the rows append.
  const std::string group = "65 12 FF 05 00 00 00 00 00 00 00 00 00 00 00 00 BA C0 ";
  // Many rows sit just past a limit: maxManager 128, UDP port 65536, IPv6 prefix length 129,
  // multicast address 240.0.0.1. 44 46 16 00 00 is the real number 9600, and 7F C0 00 00 is NaN.
  // The IP port may take network 0, but the virtual port may take neither 0 nor 7, the number that
  // the MS/TP port was made with.
  const WriteCase cases[] = {
      {mstp, maxManager, "21 00", "ok"},
      {mstp, maxManager, "21 80", "error 2/37"},
      {mstp, maxInfoFrames, "21 00", "error 2/37"},
      {mstp, ipAddress, "64 0A 00 00 01", "error 2/40"},
      {mstp, linkSpeed, "44 46 16 00 00", "ok"},
      {mstp, linkSpeed, "44 7F C0 00 00", "error 2/37"},
      {kIpPort, ipSubnetMask, "63 FF FF FF", "error 2/37"},
      {kIpPort, bacnetIpUdpPort, "23 01 00 00", "error 2/37"},
      {kIpPort, bacnetIpMulticastAddress, "64 00 00 00 00", "ok"},
      {kIpPort, bacnetIpMulticastAddress, "64 EF 00 00 01", "ok"},
      {kIpPort, bacnetIpMulticastAddress, "64 F0 00 00 01", "error 2/37"},
      {kIpPort, bacnetIpNatTraversal, "11", "ok"},
      {kIpPort, bacnetIpGlobalAddress, Ipv6HostNPort(1), "error 2/37"},
      {kIpPort, fdBbmdAddress, "0E 2A 00 68 0F 1A BA C0", "ok"},
      {kIpPort, bbmdAcceptFdRegistrations, "11", "error 2/40"},
      {kIpPort, networkNumber, "21 00", "ok"},
      {kIpPort, networkNumber, "22 FF FF", "error 2/37"},
      {virtualPort, networkNumber, "21 00", "error 2/37"},
      {virtualPort, networkNumber, "21 07", "error 2/37"},
      {ipv6, ipv6Address, "65 10 " + Ipv6Address(1), "ok"},
      {ipv6, ipv6PrefixLength, "21 81", "error 2/37"},
      {ipv6, bacnetIpv6MulticastAddress, group + "BA C1", "ok"},
      {ipv6, bacnetIpv6MulticastAddress, group + "00 00", "error 2/37"},
      {ipv6, bacnetIpv6Mode, "91 03", "error 2/37"},
      {ipv6, fdSubscriptionLifetime, "21 3C", "error 2/40"},
  };
  for (const auto& [port, property, value, outcome] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(Force(port, property, value), outcome);
    EXPECT_EQ(IsPending(port), outcome == "ok");
    if (outcome == "ok") {
      EXPECT_EQ(host.Read(port, property), value);
    }
    // Without this, a value held from an earlier row would keep changesPending true and a later
    // refusal on the same port would fail the check above.
    EXPECT_EQ(Command(port, NetworkPortCommand::discardChanges), "ok");
  }
  EXPECT_TRUE(host.writes.empty());

  // A change is held only if the host has the callbacks to carry it out later. Losing the octet
  // string setter stops ipAddress, and losing the reinitialize callback stops even an unsigned
  // property on another port.
  host.callbacks.CallbackSetPropertyOctetString = nullptr;
  EXPECT_EQ(Force(kIpPort, ipAddress, "64 0A 00 00 01"), "abort 0");
  host.callbacks.CallbackReinitializeDevice = nullptr;
  EXPECT_EQ(Force(mstp, maxManager, "21 01"), "abort 0");
}

TEST_F(NetworkPortProperties, APendingFlagDecidesWhatIsReadOnly) {
  device.SetPropertyEnabled(kIpPort, ipDhcpEnable, true);
  // The host has DHCP on, which makes ipAddress read-only. A pending false outweighs the host's
  // true, so the same write passes afterwards.
  host.Serve(kIpPort, ipDhcpEnable, true);
  EXPECT_EQ(Force(kIpPort, ipAddress, "64 0A 00 00 01"), "error 2/40");
  ASSERT_EQ(Force(kIpPort, ipDhcpEnable, kFalse), "ok");
  EXPECT_EQ(Force(kIpPort, ipAddress, "64 0A 00 00 01"), "ok");

  device.SetPropertyEnabled(kIpPort, linkSpeeds, true);
  // Index 0 is the array size, so the host offers a single speed, 9600. The match is exact: 46 16
  // 00 01 is the next real above it and is refused.
  host.Serve(kIpPort, linkSpeeds, 1u, 0);
  host.Serve(kIpPort, linkSpeeds, 9600.0f, 1);
  host.Serve(kIpPort, linkSpeed, 1.0f);
  EXPECT_EQ(Force(kIpPort, linkSpeed, "44 46 16 00 01"), "error 2/37");
  EXPECT_EQ(Force(kIpPort, linkSpeed, "44 46 16 00 00"), "ok");
  ASSERT_EQ(Force(kIpPort, linkSpeedAutonegotiate, kTrue), "ok");
  // With autonegotiation pending, the read falls back to the host's 1.0 and the 9600 written
  // before no longer shows.
  EXPECT_EQ(host.Read(kIpPort, linkSpeed), "44 3F 80 00 00");
  EXPECT_EQ(Force(kIpPort, linkSpeed, "44 46 16 00 00"), "error 2/40");
}

// A shared helper writes the refusal, but the line it names is the check's.
TEST_F(NetworkPortProperties, ARefusedWriteIsLoggedAtTheLineOfItsCheck) {
  const auto mstp = AddPort(3, NetworkType::mstp, 7);
  const WriteCase cases[] = {
      {mstp, maxManager, "21 80", "error 2/37"},
      {kIpPort, networkNumber, "22 FF FF", "error 2/37"},
      {kIpPort, bbmdAcceptFdRegistrations, "11", "error 2/40"},
  };
  // The match takes in the source line number, so two refusals give the same text only if they
  // name the same line.
  const std::regex place(R"(::QVRBACnetStack::BACnetDBDevice::SetNetworkPortProperty\(\) in file: )"
                         R"(src/stack/database/ports/NetworkPortWrite\.cpp\([0-9]+\) - Error: )");
  std::set<std::string> lines;
  for (const auto& [port, property, value, outcome] : cases) {
    SCOPED_TRACE(value);
    log.Take();
    EXPECT_EQ(Force(port, property, value), outcome);
    const std::string written = log.Take();
    std::smatch found;
    ASSERT_TRUE(std::regex_search(written, found, place)) << written;
    lines.insert(found.str());
  }
  // Function and file are equal in all three texts, so three entries mean three different line
  // numbers.
  EXPECT_EQ(lines.size(), std::size(cases));
}

TEST_F(NetworkPortProperties, PendingDnsServersLieOverTheHostsArray) {
  const std::string server = "64 09 09 09 09";
  // The host serves no array yet, so there is nothing for a pending address to lie over.
  EXPECT_EQ(Force(kIpPort, ipDnsServer, server), "error 2/40");
  host.Serve(kIpPort, ipDnsServer, 2u, 0);
  host.Serve(kIpPort, ipDnsServer, Hex("01 01 01 01"), 1);
  host.Serve(kIpPort, ipDnsServer, Hex("02 02 02 02"), 2);
  // The host's array has two elements, so a whole-array write with one address does not fit.
  EXPECT_EQ(Force(kIpPort, ipDnsServer, server), "error 2/42");
  log.Take();
  EXPECT_EQ(Force(kIpPort, ipDnsServer, server, 3), "error 2/42");
  EXPECT_THAT(log.TakeMessages(), Contains("Error: networkPort 1: ipDnsServer holds 2 addresses, not [3]"));
  EXPECT_EQ(Force(kIpPort, ipDnsServer, "21 01", 0), "error 2/40");
  EXPECT_THAT(log.Take(),
              testing::AllOf(HasSubstr("::QVRBACnetStack::BACnetDBDevice::SetNetworkPortProperty() in file: "),
                             HasSubstr("Error: networkPort 1: the size of ipDnsServer is the host's")));
  // The count of two is right here, but 61 01 is an octet string of one octet and no IPv4 address.
  EXPECT_EQ(Force(kIpPort, ipDnsServer, server + " 61 01"), "error 2/37");
  EXPECT_FALSE(IsPending(kIpPort));

  // Only element 2 is pending, so a read of the whole array joins the host's first address to the
  // written second one.
  ASSERT_EQ(Force(kIpPort, ipDnsServer, server, 2), "ok");
  EXPECT_EQ(host.Read(kIpPort, ipDnsServer), "64 01 01 01 01 " + server);
  EXPECT_EQ(host.Read(kIpPort, ipDnsServer, 0), "21 02");
  EXPECT_EQ(host.Read(kIpPort, ipDnsServer, 1), "64 01 01 01 01");
  EXPECT_EQ(host.Read(kIpPort, ipDnsServer, 2), server);
  EXPECT_EQ(host.Read(kIpPort, ipDnsServer, 3), "error 2/42");
}

TEST_F(NetworkPortProperties, TheHostServesAHostAndPortInPieces) {
  // The kind of host is served without an index, here 2 for a name, then the name at index 1 and
  // the port at index 2. While the port is absent, the whole property reads as 2/72,
  // value-not-initialized.
  host.Serve(kIpPort, fdBbmdAddress, FakeHost::Enumerated{2});
  host.Serve(kIpPort, fdBbmdAddress, std::string("h"), 1);
  log.Take();
  EXPECT_EQ(host.Read(kIpPort, fdBbmdAddress), "error 2/72");
  // What a helper reads for the property is logged as part of that read.
  EXPECT_THAT(log.Take(), HasSubstr("::QVRBACnetStack::BACnetDBDevice::BuildNetworkPortFdBbmdAddress() in file: "
                                    "src/stack/database/ports/HostNPortProperty.cpp("));
  host.Serve(kIpPort, fdBbmdAddress, 47808u, 2);
  // 2A 00 68 is context tag 2 with two octets: character set 0 and the letter h.
  EXPECT_EQ(host.Read(kIpPort, fdBbmdAddress), "0E 2A 00 68 0F 1A BA C0");

  // A reported name length of 300 is answered like an absent piece, not with a shortened name.
  host.callbacks.CallbackGetPropertyCharString = [](const PropertyAddress&, LentBuffer& name, ErrorCode&) {
    name.length = 300;
    return true;
  };
  EXPECT_EQ(host.Read(kIpPort, fdBbmdAddress), "error 2/72");
  // An abort from the host reaches the reader as an abort and is not turned into 2/72.
  host.Serve(kIpPort, fdBbmdAddress, ErrorCode::abortOther);
  EXPECT_EQ(host.Read(kIpPort, fdBbmdAddress), "abort 0");
}

TEST_F(NetworkPortProperties, AnIpv6PortTakesTheSettingsOfItsPendingMode) {
  const auto port = AddPort(2, NetworkType::ipv6);
  // Address 99 with port 47808 is the port's own, which decides the table(98, 99) write below.
  host.Serve(port, ipv6Address, Hex(Ipv6Address(99)));
  host.Serve(port, bacnetIpv6UdpPort, 47808u);
  const auto table = [](uint8_t first, uint8_t last) {
    std::string entries;
    // Every entry is wrapped in its own 0E and 0F, and substr drops the blank before the first
    // one.
    for (uint8_t peer = first; peer <= last; ++peer) entries += " 0E " + Ipv6HostNPort(peer) + " 0F";
    return entries.substr(1);
  };

  EXPECT_EQ(host.Read(port, bbmdAcceptFdRegistrations), kFalse);
  // Mode 2 is BBMD and mode 1 is foreign device. The mode is still pending, yet it already turns
  // bbmdAcceptFdRegistrations to true.
  ASSERT_EQ(host.Write(port, bacnetIpv6Mode, "91 02"), "ok");
  EXPECT_EQ(host.Read(port, bbmdAcceptFdRegistrations), kTrue);
  // Seventeen entries are sent, but peer 3 comes twice and counts once, so the limit of 16 is
  // kept.
  EXPECT_EQ(host.Write(port, bbmdBroadcastDistributionTable, table(1, 16) + " " + table(3, 3)), "ok");
  log.Take();
  EXPECT_EQ(host.Write(port, bbmdBroadcastDistributionTable, table(1, 17)), "error 3/20");
  EXPECT_THAT(log.TakeMessages(), Contains("Error: bbmdBroadcastDistributionTable holds at most 16 entries"));
  // Peer 99 is this port itself. The refused write must leave the 16 entries accepted earlier as
  // they were.
  EXPECT_EQ(host.Write(port, bbmdBroadcastDistributionTable, table(98, 99)), "error 2/37");
  EXPECT_EQ(host.Read(port, bbmdBroadcastDistributionTable), table(1, 16));
  log.Take();
  EXPECT_EQ(host.Write(port, fdBbmdAddress, Ipv6HostNPort(1)), "error 2/40");
  EXPECT_THAT(log.TakeMessages(), Contains("Error: networkPort 2: property 418 is not writable in bacnetIpv6Mode 2"));

  ASSERT_EQ(host.Write(port, bacnetIpv6Mode, "91 01"), "ok");
  EXPECT_EQ(host.Write(port, fdBbmdAddress, "0E 1C 0A 00 00 01 0F 1A BA C0"), "error 2/37");
  EXPECT_THAT(log.TakeMessages(),
              Contains("Error: fdBbmdAddress is not a unicast 16-octet ip-address host with a port, nor no host"));
  EXPECT_EQ(host.Write(port, fdBbmdAddress, Ipv6HostNPort(1)), "ok");
  EXPECT_EQ(host.Read(port, fdBbmdAddress), Ipv6HostNPort(1));

  // With the pending mode and address dropped the default returns: 08 is the empty choice for no
  // host, and 19 00 is port 0.
  ASSERT_EQ(Command(port, NetworkPortCommand::discardChanges), "ok");
  EXPECT_EQ(host.Read(port, fdBbmdAddress), "0E 08 0F 19 00");
  // The last two octets of the multicast address are its port, which follows the host's UDP port:
  // 47809 is BA C1.
  host.Serve(port, bacnetIpv6UdpPort, 47809u);
  EXPECT_THAT(host.Read(port, bacnetIpv6MulticastAddress), testing::EndsWith("00 BA C0 BA C1"));
}

TEST_F(NetworkPortProperties, ARefusedRegistrationShowsInReliability) {
  ASSERT_TRUE(ResetNetworkPortForeignDeviceProperties(device, {}));
  // Hex 13 is 19, renew-fd-registration-failure. Enabling the foreign device properties below
  // brings it back to 0, no-fault-detected.
  EXPECT_EQ(host.Read(kIpPort, reliability), "91 13");
  EXPECT_EQ(Command(kIpPort, NetworkPortCommand::renewFdRegistration), "error 2/37");

  ASSERT_TRUE(EnableNetworkPortForeignDeviceProperties(device, FakeHost::kIpPort));
  EXPECT_EQ(host.Read(kIpPort, reliability), "91 00");
  EXPECT_EQ(host.Read(kIpPort, bacnetIpMode), "91 01");
  // In foreign device mode the refusal changes from 2/37 to 2/45,
  // optional-functionality-not-supported.
  EXPECT_EQ(Command(kIpPort, NetworkPortCommand::renewFdRegistration), "error 2/45");
}

TEST_F(NetworkPortProperties, SubordinateDiscoveryNeedsACapableProxy) {
  const auto port = AddPort(2, NetworkType::mstp);
  auto& state = *device.FindState<BACnetStackNetworkPortMSTP>(2);
  // The command needs two things in turn: without the capability it gets 2/45, with it but with
  // the proxy switched off 2/206, and with both it is accepted.
  EXPECT_EQ(Command(port, NetworkPortCommand::restartSubordinateDiscovery), "error 2/45");
  ASSERT_TRUE(SetSubordinateProxyCapable(device, 2, true));
  EXPECT_EQ(Command(port, NetworkPortCommand::restartSubordinateDiscovery), "error 2/206");
  state.SetSubordinateProxyEnable(true);
  EXPECT_EQ(Command(port, NetworkPortCommand::restartSubordinateDiscovery), "ok");

  ASSERT_TRUE(SetSubordinateProxyCapable(device, 2, false));
  // Taking the capability away must also end the proxy enabled above and disable its property, as
  // both sides have to be false.
  EXPECT_FALSE(device.IsAnySubordinateProxyEnabled() || device.IsPropertyEnabled(port, subordinateProxyEnable));
}

TEST_F(NetworkPortProperties, AMessageBelongsToItsPortOrToOneOfItsKind) {
  AddPort(2, NetworkType::secureConnect);
  AddPort(3, NetworkType::secureConnect);
  BACnetNetworkParameters message;
  // The lambda captures message by reference, so each call sees the fields set just before it.
  const auto port = [&] { return GetNetworkPortObjectInstanceFromNetworkParameters(device, message, host.callbacks); };
  message.SetDataLinkType(DataLinkType::mstp);
  EXPECT_EQ(port(), std::nullopt);
  message.SetDataLinkType(DataLinkType::sc);
  // Without a port instance the data link type decides, and port 2 is chosen although port 3 is of
  // the same type. A named instance, as below, settles it.
  EXPECT_EQ(port(), 2u);
  message.SetNetworkPortInstance(3);
  EXPECT_EQ(port(), 3u);
}

}  // namespace
}  // namespace QVRBACnetStack

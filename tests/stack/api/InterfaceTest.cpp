/*
 * Checks what BACnetInterface refuses from its application and what its Tick drops from the
 * outside. A fake host feeds frames to the stack and collects what it sends. Refusals are judged
 * by the return value, by the log line with its reporting method, and by the state left behind,
 * which must be as it was before the call.
 */
#include <gmock/gmock.h>

#include "stack/database/BACnetDBDevice.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/objects/ports/BACnetStackNetworkPortSC.h"
#include "support/FakeScHost.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::IsEmpty;

// The BACnet/IP header gives 00 08 as the length of the whole frame. After the network version and
// control octets, 10 08 is a Who-Is without limits, which any device may answer.
constexpr char kWhoIs[] = "81 0A 00 08 01 00 10 08";

TEST(Interface, WithoutCallbacksOrDevicesATickDoesNothing) {
  const LogCapture quiet;
  BACnetInterface stack;
  EXPECT_FALSE(stack.Tick());
}

TEST(Interface, RefusesWhatTheStackCannotHold) {
  const LogCapture quiet;
  FakeHost host;
  EXPECT_FALSE(host.stack.AddDevice(BACnetObjectIdentifier::kNoInstance));
  host.AddDevice();
  EXPECT_FALSE(host.stack.AddDevice(1));
  EXPECT_FALSE(host.stack.SetServiceEnabled(FakeHost::kDevice, ServicesSupported::authRequest, true));
  // Turning off a service that the stack does not have changes nothing and is allowed, while
  // turning it on is not. The number 50 on the next line is refused even for turning off.
  EXPECT_TRUE(host.stack.SetServiceEnabled(FakeHost::kDevice, ServicesSupported::authRequest, false));
  EXPECT_FALSE(host.stack.SetServiceEnabled(FakeHost::kDevice, ServicesSupported{50}, false));
  EXPECT_FALSE(host.stack.AddFileObject(FakeHost::kDevice, 1, true, false, 2));
}

TEST(Interface, AThirdPortOfAKindIsRefusedAndLeavesNoObject) {
  LogCapture log;
  // IPv4 ports claim their data link in a function of their own, so the line for the third port
  // comes from there.
  for (const auto& [type, reporter] : std::initializer_list<std::pair<NetworkType, std::string>>{
           {NetworkType::ipv4, "ClaimIpv4DataLinkForNewNetworkPortObject"},
           {NetworkType::mstp, "AddNetworkPortObjectWithNetworkNumber"},
           {NetworkType::secureConnect, "AddNetworkPortObjectWithNetworkNumber"},
       }) {
    FakeHost host;
    const BACnetDBDevice& device = host.AddDevice();
    const auto add = [&](uint32_t port, NetworkType as) {
      return host.stack.AddNetworkPortObjectWithNetworkNumber(
          FakeHost::kDevice, port, as, ProtocolLevel::bacnetApplication, 0, NetworkNumberQuality::unknown);
    };
    // The repeated port 2 must succeed without claiming another link, as both links of its kind
    // are in use by then.
    EXPECT_TRUE(add(1, type) && add(2, type) && add(2, type));
    // An existing port cannot be added again as another type.
    EXPECT_FALSE(add(2, NetworkType::ethernet));
    log.Take();
    EXPECT_FALSE(add(3, type));
    EXPECT_EQ(ReporterOf(log.Take(), "data link instance is available"),
              "QVRBACnetStack::BACnetInterface::" + reporter);
    // A port object without a data link must not stay behind in the device.
    EXPECT_FALSE(device.ObjectExists({ObjectType::networkPort, 3}));
  }
}

TEST(Interface, RefusedCertificateFilesLeaveThePortAsItWas) {
  LogCapture log;
  FakeScHost host;
  host.AddScDevice();
  // Files 1 to 5 exist; 9, used below, does not.
  for (const uint32_t file : {1, 2, 3, 4, 5}) host.stack.AddFileObject(FakeHost::kDevice, file, true, false, 1);
  const auto set = [&](uint32_t operational, uint32_t request, std::vector<uint32_t> issuers) {
    return host.stack.SetBACnetSCCertificateFileObjects(FakeHost::kDevice, FakeScHost::kScPort,
                                                        {operational, request, issuers});
  };
  const auto& port = *host.Device().FindState<BACnetStackNetworkPortSC>(FakeScHost::kScPort);

  // The refused sets are, in turn: one file in two roles, an issuer that is also the operational
  // certificate, a file that does not exist, an instance out of range, the same issuer twice, and
  // three issuers where two are the limit.
  EXPECT_FALSE(set(1, 1, {3}));
  EXPECT_FALSE(set(1, 2, {3, 1}));
  EXPECT_FALSE(set(1, 2, {9}));
  // BACnet instances have 22 bits and 4194303 stands for none. Four more is hex 400003, whose low
  // 22 bits read 3, so an unchecked instance would pass for the existing file 3.
  EXPECT_FALSE(set(1, 2, {BACnetObjectIdentifier::kNoInstance + 4}));
  EXPECT_FALSE(set(1, 2, {3, 3}));
  EXPECT_FALSE(set(1, 2, {3, 4, 5}));
  EXPECT_FALSE(port.HasPendingChanges());

  EXPECT_TRUE(set(1, 2, {3, 4}));
  // A refusal after an accepted set must leave the pending one alone: operational file 5 is not
  // taken over, and 1 remains.
  EXPECT_FALSE(set(5, 2, {3, 3}));
  EXPECT_TRUE(port.HasPendingChanges());
  EXPECT_EQ(port.GetConfiguration().files.operationalCertificate, BACnetObjectIdentifier(ObjectType::file, 1));
}

TEST(Interface, AFrameForNoClaimedPortIsDroppedAndNeverGuessedAt) {
  LogCapture log;
  FakeHost host;
  host.AddIpDevice();
  const auto receiveOn = [&](uint32_t port) {
    host.ReceiveIp(kWhoIs, FakeHost::kPeerIpAddress, FakeHost::kOwnIpAddress, port);
    return log.Take();
  };
  EXPECT_THAT(receiveOn(9), HasSubstr("refusing to guess"));
  EXPECT_THAT(receiveOn(BACNET_NETWORK_PORT_DEFAULT), HasSubstr("is ambiguous"));
  // The ambiguity is logged once and then kept quiet, so a stream of such frames does not fill the
  // log.
  EXPECT_THAT(receiveOn(BACNET_NETWORK_PORT_DEFAULT), Not(HasSubstr("is ambiguous")));
  EXPECT_THAT(host.sent, IsEmpty());

  // A frame on the claimed port is answered, and it also rearms the warning, which the last check
  // sees again.
  receiveOn(FakeHost::kIpPort);
  EXPECT_EQ(host.sent.size(), 1u);
  EXPECT_THAT(receiveOn(BACNET_NETWORK_PORT_DEFAULT), HasSubstr("is ambiguous"));
}

TEST(Interface, ALengthBeyondTheReceiveBufferIsNotBelieved) {
  LogCapture log;
  FakeHost host;
  host.AddIpDevice();
  // One octet more than the buffer holds, so Tick must reject the length before using it.
  host.Receive({.octets = std::vector<uint8_t>(BACnetInterface::kReceiveBufferLength + 1),
                .peer = Hex(FakeHost::kPeerIpAddress)});
  EXPECT_EQ(ReporterOf(log.Take(), "out-of-range length"), "QVRBACnetStack::BACnetInterface::Tick");
}

TEST(Interface, AnInternalDeliveryTooLongForAFrameIsDroppedByTheTick) {
  LogCapture log;
  FakeHost host;
  host.AddIpDevice();
  // The queue accepts the oversized delivery; the length is judged only when Tick takes it out.
  // The logged 1530 is the frame limit of 1529 plus one.
  ASSERT_TRUE(host.stack.GetNetworkLayer().EnqueueInternalDelivery(
      std::vector<uint8_t>(BACnetPacket::kMaxFrameLength + 1, 0x81)));
  host.stack.Tick();
  EXPECT_EQ(ReporterOf(log.Take(), "Dropping an internal delivery of an unexpected length=[1530]"),
            "QVRBACnetStack::BACnetInterface::Tick");
}

}  // namespace
}  // namespace QVRBACnetStack

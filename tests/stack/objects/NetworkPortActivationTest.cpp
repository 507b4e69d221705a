#include "NetworkPortFixture.h"
#include "stack/database/DeviceTables.h"
#include "stack/database/ports/NetworkPortActivation.h"
#include "stack/database/ports/NetworkPortServices.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/ipv4/BACnetDataLinkIPv4.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/objects/ports/BACnetStackNetworkPortBase.h"

namespace QVRBACnetStack {
namespace {

using enum PropertyId;
using testing::EndsWith;
using testing::HasSubstr;

class NetworkPortActivation : public NetworkPortFixture {
 protected:
  // What the host was given: "425=8 418[1]=0A 00 00 01".
  std::string TakeWrites() {
    std::string text;
    for (const auto& [address, value, priority] : std::exchange(host.writes, {})) {
      text += (text.empty() ? "" : " ") + std::to_string(static_cast<unsigned>(address.property));
      if (address.arrayIndex) text += "[" + std::to_string(*address.arrayIndex) + "]";
      if (const auto* number = std::get_if<uint32_t>(&value)) text += "=" + std::to_string(*number);
      if (const auto* octets = std::get_if<std::vector<uint8_t>>(&value)) text += "=" + ToHex(*octets);
    }
    return text;
  }

  // The host refuses that property, and takes the others as before.
  template <class Value>
  static void Refuse(BACnetStackCallbacks::SetProperty<Value>& callback, PropertyId refused) {
    callback = [refused, take = callback](const PropertyAddress& address, auto&&... rest) {
      return address.property != refused && take(address, rest...);
    };
  }
};

TEST_F(NetworkPortActivation, TheHostGetsEveryValueOrItsOldOnesBack) {
  const auto mstp = AddPort(2, NetworkType::mstp, 7);
  host.Serve(mstp, maxManager, 127u);
  host.Serve(mstp, macAddress, Hex("05"));
  host.Serve(kIpPort, fdBbmdAddress, FakeHost::Enumerated{0});
  host.Serve(kIpPort, fdBbmdAddress, 0u, 2);
  ASSERT_EQ(Force(mstp, linkSpeed, "44 46 16 00 00"), "ok");
  ASSERT_EQ(Force(kIpPort, ipAddress, "64 0A 00 00 01"), "ok");
  ASSERT_TRUE(AssignPendingMstpMacAddress(device, 2, Hex("06"), host.callbacks));
  ASSERT_EQ(Force(kIpPort, fdBbmdAddress, "0E 1C 0A 00 00 09 0F 19 50"), "ok");
  ASSERT_EQ(Force(mstp, maxManager, "21 20"), "ok");
  ASSERT_EQ(Force(mstp, networkNumber, "21 08"), "ok");
  const std::string handedOver = "425=8 64=32 418[1]=0A 00 00 09 418[2]=80 423=06 400=0A 00 00 01";

  Refuse(host.callbacks.CallbackSetPropertyReal, linkSpeed);
  EXPECT_FALSE(Activate());
  EXPECT_EQ(TakeWrites(), handedOver + " 400=C0 A8 01 0A 423=05 418[1] 418[2]=0 64=127 425=7");
  EXPECT_TRUE(IsPending(mstp) && IsPending(kIpPort));
  EXPECT_EQ(FindNetworkPortByNetworkNumber(device, 7), 2u);
  EXPECT_EQ(device.GetTables().networkPortActivations, 0u);

  host.AcceptWrites();
  EXPECT_TRUE(Activate());
  EXPECT_EQ(TakeWrites(), handedOver + " 420");
  EXPECT_FALSE(IsPending(mstp) || IsPending(kIpPort));
  EXPECT_EQ(FindNetworkPortByNetworkNumber(device, 8), 2u);
  EXPECT_EQ(host.Read(mstp, networkNumberQuality), "91 03");
  EXPECT_EQ(device.GetTables().networkPortActivations, 1u);
}

TEST_F(NetworkPortActivation, AValueThatCannotBeHandedBackIsLogged) {
  const auto mstp = AddPort(2, NetworkType::mstp);
  ASSERT_EQ(host.Write(mstp, maxInfoFrames, "21 02"), "ok");
  ASSERT_EQ(host.Write(mstp, maxManager, "21 20"), "ok");
  Refuse(host.callbacks.CallbackSetPropertyUInt, maxManager);

  EXPECT_TRUE(host.stack.ActivateNetworkPortPendingChanges(FakeHost::kDevice, FakeHost::kIpPort));
  EXPECT_EQ(TakeWrites(), "");
  EXPECT_FALSE(Activate());
  EXPECT_EQ(TakeWrites(), "63=2");
  EXPECT_THAT(log.Take(), HasSubstr("property 63 was accepted, and the value in use before it could not be read"));
}

TEST_F(NetworkPortActivation, AReinitializationTheHostRefusesLeavesEveryChangePending) {
  const auto reinitialize = [&](ReinitializedStateOfDevice state) {
    return host.Request(ConfirmedService::reinitializeDevice, "09 0" + std::to_string(static_cast<int>(state)));
  };
  const auto mstp = AddPort(2, NetworkType::mstp);
  host.Serve(mstp, maxInfoFrames, 1u);
  ASSERT_EQ(host.Write(mstp, maxInfoFrames, "21 02"), "ok");
  ASSERT_EQ(host.Write(mstp, maxManager, "21 20"), "ok");
  Refuse(host.callbacks.CallbackSetPropertyUInt, maxManager);

  EXPECT_EQ(reinitialize(ReinitializedStateOfDevice::coldstart), "ok");
  EXPECT_EQ(TakeWrites(), "");
  EXPECT_EQ(reinitialize(ReinitializedStateOfDevice::activateChanges), "error 2/46");
  EXPECT_EQ(TakeWrites(), "63=2 63=1");
  EXPECT_TRUE(IsPending(mstp));
  EXPECT_EQ(host.Read(mstp, maxManager), "21 20");
}

TEST_F(NetworkPortActivation, AnIpv6MulticastAddressIsHandedBackWhole) {
  const auto port = AddPort(2, NetworkType::ipv6);
  const std::string group = "FF 05 00 00 00 00 00 00 00 00 00 00 00 00 BA C0 BA ";
  host.Serve(port, bacnetIpv6MulticastAddress, Hex(group + "C0"));
  ASSERT_EQ(Force(port, bacnetIpv6MulticastAddress, "65 12 " + group + "C1"), "ok");
  ASSERT_EQ(Force(port, linkSpeed, "44 46 16 00 00"), "ok");
  Refuse(host.callbacks.CallbackSetPropertyReal, linkSpeed);
  EXPECT_FALSE(Activate());
  EXPECT_EQ(TakeWrites(), "440=" + group + "C1 440=" + group + "C0");
}

TEST_F(NetworkPortActivation, TheRoutersNetworksMoveUnlessTwoWouldMeet) {
  BACnetPhysicalRouter& router = host.stack.GetNetworkLayer().GetPhysicalRouter();
  BACnetVirtualRouter& virtualRouter = host.stack.GetNetworkLayer().GetVirtualRouter();
  ASSERT_TRUE(router.AddPort(1, 20, DataLinkType::mstp) && router.AddPort(2, 30, DataLinkType::sc));
  ASSERT_TRUE(virtualRouter.AddVirtualNetwork(40) && virtualRouter.AddVirtualNetwork(50));
  AddPort(2, NetworkType::mstp, 20);
  AddPort(3, NetworkType::secureConnect, 30);
  AddPort(4, NetworkType::virtual_, 40);
  AddPort(5, NetworkType::ipv6, 60);
  ASSERT_TRUE(router.StoreRoute(70, 1, false));

  const auto activate = [&](std::map<uint32_t, uint16_t> numbersByPort) {
    for (const auto [object, port] : device.GetStates<BACnetStackNetworkPortBase>()) port.DiscardPendingChanges();
    for (const auto& [port, number] : numbersByPort) {
      device.FindState<BACnetStackNetworkPortBase>(port)->SetPendingNetworkNumber(number);
    }
    log.Take();
    return Activate() ? "ok" : log.Take();
  };
  // The router says why in its own name, the device what it refuses in its own.
  EXPECT_THAT(activate({{2, 30}}),
              testing::AllOf(HasSubstr("::QVRBACnetStack::BACnetPhysicalRouter::CanUpdatePortNetworkNumber() "),
                             HasSubstr("cannot move to network=[30]: another router port serves it"),
                             HasSubstr("::QVRBACnetStack::BACnetDBDevice::CollectAdmissiblePendingNetworkNumbers() "),
                             HasSubstr("the router cannot move network 20 to 30")));
  EXPECT_THAT(activate({{2, 50}}), HasSubstr("pending network number 50 is a virtual network"));
  EXPECT_THAT(activate({{2, 60}}), HasSubstr("is networkPort 5's network"));
  EXPECT_THAT(activate({{2, 21}, {3, 21}}), HasSubstr("networkPorts 2 and 3: both pending the network number 21"));
  EXPECT_THAT(activate({{4, 50}}), HasSubstr("is already a virtual network"));
  EXPECT_THAT(activate({{4, 61}, {5, 61}}), HasSubstr("is the Network_Number of networkPort 5"));
  EXPECT_THAT(activate({{4, 70}}), HasSubstr("is a router port's network"));
  EXPECT_EQ(TakeWrites(), "");

  EXPECT_EQ(activate({{2, 21}, {4, 41}}), "ok");
  EXPECT_EQ(router.FindPort(1), router.FindPortByNetworkNumber(21));
  EXPECT_TRUE(virtualRouter.HasVirtualNetwork(41) && !virtualRouter.HasVirtualNetwork(40));
}

TEST_F(NetworkPortActivation, ValidationReportsItsVerdictAndSucceedsAsAWrite) {
  const auto verdict = [&] {
    EXPECT_EQ(Command(kIpPort, NetworkPortCommand::validateChanges), "ok");
    return host.Read(kIpPort, commandValidationResult);
  };
  ASSERT_EQ(host.Write(kIpPort, fdSubscriptionLifetime, "21 3C"), "ok");
  EXPECT_EQ(verdict(), "0E A4 7C 05 01 03 B4 0C 00 00 00 0F 1E 91 01 91 54 1F");

  host.callbacks.CallbackValidateNetworkPortChanges = [](uint32_t, uint32_t, auto& property, ErrorAnswer& error) {
    property = linkSpeed;
    error.errorCode = ErrorCode::valueOutOfRange;
    return false;
  };
  EXPECT_THAT(verdict(), EndsWith("1E 91 02 91 25 1F 2A 01 A4"));
  host.callbacks.CallbackSetPropertyUInt = nullptr;
  EXPECT_THAT(verdict(), EndsWith("1E 91 02 91 2E 1F 2A 01 A3"));
  EXPECT_TRUE(IsPending(kIpPort));
}

TEST_F(NetworkPortActivation, AMissingCallbackIsReportedByTheStepThatNeedsIt) {
  ASSERT_EQ(host.Write(kIpPort, fdSubscriptionLifetime, "21 3C"), "ok");
  host.callbacks.CallbackSetPropertyUInt = nullptr;
  const std::string missing = "CallbackSetPropertyUInt does not exist";
  log.Take();
  EXPECT_FALSE(Activate());
  EXPECT_EQ(ReporterOf(log.Take(), missing), "QVRBACnetStack::BACnetDBDevice::CheckPendingNetworkPortChanges");
  // Handed over without the check before it.
  EXPECT_FALSE(
      ApplyNetworkPortChanges(device, ReinitializedStateOfDevice::activateChanges, host.callbacks, kEveryNetworkPort));
  EXPECT_EQ(ReporterOf(log.Take(), missing), "QVRBACnetStack::BACnetDBDevice::ApplyPendingNetworkPortChanges");
  EXPECT_TRUE(IsPending(kIpPort));
}

TEST_F(NetworkPortActivation, BbmdSettingsStayPendingUntilThereIsABbmd) {
  BACnetDataLinkIPv4& link = *host.stack.GetDataLinkLayer().GetIpv4DataLinkForNetworkPort(FakeHost::kIpPort);
  ASSERT_TRUE(EnableNetworkPortBbmdMode(device, FakeHost::kIpPort));
  ASSERT_EQ(host.Write(kIpPort, bbmdAcceptFdRegistrations, kFalse), "ok");
  auto& port = *device.FindState<BACnetStackNetworkPortBase>(FakeHost::kIpPort);
  const auto entries = Hex("00 00 00 00 BA C1 FF FF FF FF  C0 A8 01 0A BA C0 FF FF FF 00");
  EXPECT_FALSE(port.SetPendingBbmdBroadcastDistributionTable({entries, 2, {}}));
  ASSERT_TRUE(port.SetPendingBbmdBroadcastDistributionTable({entries, 1, {"h", ""}}));

  ASSERT_TRUE(Activate());
  EXPECT_FALSE(link.GetAcceptFdRegistrations());
  EXPECT_TRUE(IsPending(kIpPort));
  const std::string table = host.Read(kIpPort, bbmdBroadcastDistributionTable);
  EXPECT_EQ(table, "0E 0E 2A 00 68 0F 1A BA C1 0F 1C FF FF FF FF 0E 0E 1C C0 A8 01 0A 0F 1A BA C0 0F 1C FF FF FF 00");

  link.GetBBMD().SetEnabled(true);
  ASSERT_TRUE(Activate());
  EXPECT_FALSE(IsPending(kIpPort));
  EXPECT_EQ(host.Read(kIpPort, bbmdBroadcastDistributionTable), table);
  EXPECT_FALSE(link.GetBBMD().GetBroadcastDistributionTable().front().IsResolved());
  EXPECT_EQ(link.GetBBMD().GetHostBDTEntryIndex(), 1u);
}

}  // namespace
}  // namespace QVRBACnetStack

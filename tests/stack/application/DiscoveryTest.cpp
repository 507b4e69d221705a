/*
 * Tests how devices find and name each other: Who-Is and Who-Has with their answers, what an
 * incoming I-Am or I-Have does, and You-Are, which gives an unconfigured device its instance.
 * Requests go in as hex text and the answer comes back as text, empty when the device stays
 * silent. The rows given to ExpectApdus run in order on one device, so a row can depend on what an
 * earlier one changed.
 */
#include "stack/application/ServiceTest.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/objects/DABTable.h"

namespace QVRBACnetStack {
namespace {

const std::string kIAm = "10 00 C4 02 05 EF 9E 22 05 C4 91 00 21 07";
// Device 55 accepts 480 octets (01 E0), has no segmentation (03) and is of vendor 9.
const std::string kIAmOf55 = "10 00 C4 02 00 00 37 22 01 E0 91 03 21 09";
const std::string kIHave = "10 01 C4 02 05 EF 9E C4 00 00 00 01 75 07 00 42 72 6F 6E 7A 65";

using DiscoveryTest = ServiceTest;

TEST_F(DiscoveryTest, WhoIsAndWhoHasAreAnsweredWithinTheirLimits) {
  // The limits include both ends: the device's own instance as low and high is answered, while a
  // range that stops one below or starts one above is not. Names are compared with case, so
  // "bronze" does not find "Bronze".
  ExpectApdus({
      {"10 08", kIAm},
      {"10 08 0B 05 EF 9E 1B 05 EF 9E", kIAm},
      {"10 08 09 00 1B 05 EF 9D", ""},
      {"10 08 0B 05 EF 9F 1B 3F FF FF", ""},
      {"10 07 3D 07 00 42 72 6F 6E 7A 65", kIHave},
      {"10 07 2C 00 00 00 01", kIHave},
      {"10 07 09 00 19 09 2C 00 00 00 01", ""},
      {"10 07 2C 00 00 00 09", ""},
      {"10 07 3D 07 00 62 72 6F 6E 7A 65", ""},
  });
  // A question from a global broadcast is answered by a global broadcast.
  EXPECT_EQ(host.AskNpdu("01 20 FF FF 00 FF 10 08", /*broadcast=*/true), "01 20 FF FF 00 FF " + kIAm);
}

TEST_F(DiscoveryTest, ANameFromAPeerCannotForgeALogLine) {
  log.Take();
  // 0A is a line feed inside the name; in the log it must appear as the four characters \x0a.
  EXPECT_EQ(host.Ask("10 07 3C 00 41 0A 42"), "");
  const std::string lines = log.Take();
  EXPECT_THAT(lines, testing::HasSubstr("Did not find an object with the name=[A\\x0aB]"));
  EXPECT_THAT(lines, testing::Not(testing::HasSubstr("A\nB")));
}

TEST_F(DiscoveryTest, AnIAmBindsEveryHostedDeviceWhetherOrNotTheServiceIsEnabled) {
  BACnetDatabase& database = host.stack.GetDatabase();
  const auto bindings = [&](uint32_t instance) -> DABTable& {
    return database.GetDBDevice(instance)->GetAddressBindings();
  };
  // Each device looks for 55, and one of them is device 55 itself.
  for (const uint32_t instance : {FakeHost::kDevice, 5u, 55u}) {
    database.AddDevice(instance);
    bindings(instance).Acquire(55);
  }
  device.SetServiceEnabled(ServicesSupported::iAm, false);

  // The source in the header is network 12, address 0A, and that is what gets bound.
  host.AskNpdu("01 08 00 0C 01 0A " + kIAmOf55);
  EXPECT_TRUE(bindings(FakeHost::kDevice).Resolve(55));
  // A device does not bind its own instance.
  EXPECT_FALSE(bindings(55).Resolve(55));
  ASSERT_TRUE(bindings(5).Resolve(55));
  EXPECT_EQ(bindings(5).Resolve(55)->network, 12);
}

TEST_F(DiscoveryTest, AnIAmThatReachesTwoDevicesIsToldToTheHostOnce) {
  host.stack.GetDatabase().AddDevice(5);
  ASSERT_TRUE(host.stack.SetServiceEnabled(5, ServicesSupported::iAm, true));
  testing::MockFunction<void(uint32_t, uint32_t, Segmentation, uint16_t, const PeerFields&)> hook;
  host.callbacks.HookIAm = hook.AsStdFunction();
  // Expects exactly one call, so telling the host once for each device would fail.
  EXPECT_CALL(hook, Call(55, 480, Segmentation::noSegmentation, 9, testing::Field(&PeerFields::network, 12)));
  host.AskNpdu("01 28 FF FF 00 00 0C 01 0A FF " + kIAmOf55, /*broadcast=*/true);
}

TEST_F(DiscoveryTest, AnIHaveIsToldToTheHost) {
  std::string told;
  host.callbacks.HookIHave = [&](uint32_t instance, BACnetObjectIdentifier object, HostText name, const PeerFields&) {
    told = std::to_string(instance) + " has " + std::string(object == kInput ? name.text : "another");
  };
  host.Ask("10 01 C4 02 00 00 37 C4 00 00 00 01 73 00 41 42");
  EXPECT_EQ(told, "55 has AB");
}

// The device is of vendor 7, with the model "M" and the serial number "S".
class YouAreTest : public ServiceTest {
 protected:
  // The identity that You-Are is compared with. The serial number has to be enabled before it can
  // be read.
  YouAreTest() {
    device.SetPropertyEnabled(kDevice, PropertyId::serialNumber, true);
    host.Serve(kDevice, PropertyId::modelName, std::string("M"));
    host.Serve(kDevice, PropertyId::serialNumber, std::string("S"));
  }

  const std::string identity = " 21 07 72 00 4D 72 00 53";
  const std::string youAre = "10 0E" + identity;
};

TEST_F(YouAreTest, AnUnconfiguredDeviceAsksWhoItIsUntilItIsTold) {
  // 3F FF FF is instance 4194303, which makes the device unconfigured. It then answers only a
  // Who-Is whose range includes that instance, and does so with Who-Am-I. A You-Are with a real
  // instance ends this, and I-Am follows at once.
  ExpectApdus({
      {youAre + " C4 02 3F FF FF", ""},
      {"10 08", "10 0D" + identity},
      {"10 08 09 00 1B 3F FF FF", "10 0D" + identity},
      {"10 08 09 00 1B 3F FF FE", ""},
      {"10 07 2C 00 00 00 01", ""},
      {"00 05 01 0C 0C 00 00 00 01 19 55", ""},
      {youAre + " C4 02 05 EF 9E", kIAm},
      {"10 08", kIAm},
  });
}

TEST_F(YouAreTest, WhatAnUnconfiguredDeviceLeavesUnexecutedIsALineOfTheDispatch) {
  device.SetUnconfigured(true);
  log.Take();
  EXPECT_EQ(host.Ask("00 05 01 0C 0C 00 00 00 01 19 55"), "");
  EXPECT_EQ(ReporterOf(log.Take(), "only Who-Is and You-Are are executed"),
            "QVRBACnetStack::BACnetDataLink::ProcessAPDU");
}

TEST_F(YouAreTest, TheDeviceTakesANewInstanceOnlyWhenEverythingAgrees) {
  host.stack.GetDatabase().AddDevice(5);
  // The host would accept any write, so an empty list of writes shows that the checks stopped each
  // request before the host was asked.
  host.AcceptWrites();
  ExpectApdus({
      {"10 0E 21 08 72 00 4D 72 00 53 C4 02 00 00 2A", ""},  // another vendor
      {"10 0E 21 07 72 00 4E 72 00 53 C4 02 00 00 2A", ""},  // another model
      {"10 0E 21 07 72 00 4D 72 00 54 C4 02 00 00 2A", ""},  // another serial number
      {youAre + " C4 02 00 00 2A 61 05", ""},                // no BACnet/IP address
      {youAre + " C4 02 00 00 05", ""},                      // taken
  });
  EXPECT_TRUE(host.writes.empty());

  // Keeps the accepting callback for later and puts a refusing one in its place: everything agrees
  // now except the host.
  const auto accepting =
      std::exchange(host.callbacks.CallbackSetPropertyObjectIdentifier, [](auto&&...) { return false; });
  EXPECT_EQ(host.Ask(youAre + " C4 02 00 00 2A"), "");
  EXPECT_EQ(device.GetDeviceInstance(), FakeHost::kDevice);

  // The model name in UCS-2 is the same text.
  host.callbacks.CallbackSetPropertyObjectIdentifier = accepting;
  // 73 04 00 4D is "M" in character set 4 with two octets per character.
  EXPECT_EQ(host.Ask("10 0E 21 07 73 04 00 4D 72 00 53 C4 02 00 00 2A"), "10 00 C4 02 00 00 2A 22 05 C4 91 00 21 07");
  EXPECT_EQ(host.writes.size(), 1u);
  EXPECT_EQ(host.Read({ObjectType::device, 42}, PropertyId::objectIdentifier), "C4 02 00 00 2A");
}

// A step of the identity check reports under its own name, whatever helper does the reading.
TEST_F(YouAreTest, AnUnreadableIdentityIsLoggedByTheStepThatReadsIt) {
  // The serial number can no longer be read, so the identity cannot be confirmed and You-Are goes
  // unanswered.
  device.SetPropertyEnabled(kDevice, PropertyId::serialNumber, false);
  log.Take();
  EXPECT_EQ(host.Ask(youAre + " C4 02 00 00 2A"), "");
  EXPECT_THAT(log.Take(), testing::HasSubstr("::QVRBACnetStack::BACnetYouAreProcessor::GetSerialNumber() in file: "
                                             "src/stack/application/processors/discovery/OwnIdentity.cpp("));
}

}  // namespace
}  // namespace QVRBACnetStack

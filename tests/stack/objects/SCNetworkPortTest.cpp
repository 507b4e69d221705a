/*
 * Tests the Network Port object of a secure connect data link: which values it accepts, when they
 * take effect and which commands it carries out. A write or setter first changes a pending
 * configuration, which reads show at once. discardChanges drops it, while activation makes it the
 * one in force and may raise a restart flag, which the Take methods hand out and clear. Tests that
 * check such a flag therefore depend on the order of their calls.
 */
#include "NetworkPortFixture.h"
#include "stack/objects/ports/BACnetStackNetworkPortSC.h"

namespace QVRBACnetStack {
namespace {

using enum PropertyId;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

class SCNetworkPort : public NetworkPortFixture {
 protected:
  static BACnetObjectIdentifier File(uint32_t instance) { return {ObjectType::file, instance}; }

  // The file references belong to the pending configuration, so BeginPendingChanges comes before
  // the setters, and a test still has to activate them.
  void NameCertificates(std::vector<BACnetObjectIdentifier> issuers) {
    state.BeginPendingChanges();
    state.SetOperationalCertificateFile(File(1));
    state.SetCertificateSigningRequestFile(File(2));
    ASSERT_TRUE(state.SetIssuerCertificateFiles(issuers));
  }

  // Declared before state, because members are initialized in this order and FindState needs the
  // port to exist.
  const BACnetObjectIdentifier port = AddPort(2, NetworkType::secureConnect);
  BACnetStackNetworkPortSC& state = *device.FindState<BACnetStackNetworkPortSC>(2);
};

TEST_F(SCNetworkPort, ARefusedFirstWriteLeavesNothingPending) {
  // Mostly values at or next to a limit. The heartbeat takes 3 but not 2 or 301, and an NPDU
  // length of 6128 passes where 6129 fails, since 16 more bytes have to fit into a BVLC length of
  // 6144. A hub URI needs the wss scheme, in either case, and a host after it.
  const struct {
    PropertyId property;
    std::string_view value;
    std::string_view outcome;
  } cases[] = {
      {scHeartbeatTimeout, "21 02", "error 2/37"},
      {scHeartbeatTimeout, "21 03", "ok"},
      {scHeartbeatTimeout, "22 01 2D", "error 2/37"},
      {scHeartbeatTimeout, "23 01 00 3C", "error 2/37"},  // 60 in its low 16 bits
      {scMaximumReconnectTime, "22 02 57", "ok"},
      {scMinimumReconnectTime, "22 02 57", "error 2/37"},
      {scConnectWaitTimeout, "21 04", "error 2/37"},
      {scDisconnectWaitTimeout, "21 05", "ok"},
      {maxNpduLengthAccepted, "22 17 F0", "ok"},
      {maxNpduLengthAccepted, "22 17 F1", "error 2/37"},
      {maxBvlcLengthAccepted, "22 06 40", "ok"},
      {scPrimaryHubUri, "75 08 00 57 53 53 3A 2F 2F 68", "ok"},        // WSS://h
      {scPrimaryHubUri, "75 07 00 77 73 3A 2F 2F 68", "error 2/37"},   // ws://h
      {scFailoverHubUri, "75 07 00 77 73 73 3A 2F 2F", "error 2/37"},  // wss://
      {scFailoverHubUri, "75 08 05 77 73 73 3A 2F 2F 68", "error 2/9"},
      {scDirectConnectAcceptEnable, "11", "ok"},
  };
  for (const auto& [property, value, outcome] : cases) {
    SCOPED_TRACE(value);
    device.SetPropertyEnabled(port, property, true);
    const std::string before = host.Read(port, property);
    EXPECT_EQ(Force(port, property, value), outcome);
    // The port must not be left pending by a write that changed nothing. The discard that follows
    // gives each case the same clean start, and it answers ok even if nothing was pending.
    EXPECT_EQ(IsPending(port), outcome == "ok");
    EXPECT_EQ(host.Read(port, property), outcome == "ok" ? value : before);
    EXPECT_EQ(Command(port, NetworkPortCommand::discardChanges), "ok");
    EXPECT_EQ(host.Read(port, property), before);
  }
  log.Take();
  // The same property on a port of another kind is refused as unknown, not as out of range.
  EXPECT_EQ(Force(kIpPort, scHeartbeatTimeout, "21 03"), "error 2/32");
  EXPECT_THAT(log.TakeMessages(), testing::Contains("Error: networkPort property 4194323 is not one of this port"));
}

TEST_F(SCNetworkPort, ALaterRefusalKeepsTheEarlierWrites) {
  // The two lengths are checked against each other as pending values. NPDU 1600 needs a BVLC
  // length of at least 1616, so 1615 is refused and 1616 taken; after that NPDU 1601 would need
  // 1617 and is refused in turn.
  ASSERT_EQ(host.Write(port, maxNpduLengthAccepted, "22 06 40"), "ok");
  EXPECT_EQ(host.Write(port, maxBvlcLengthAccepted, "22 06 4F"), "error 2/37");
  EXPECT_EQ(host.Write(port, maxBvlcLengthAccepted, "22 06 50"), "ok");
  EXPECT_EQ(host.Write(port, maxNpduLengthAccepted, "22 06 41"), "error 2/37");

  ASSERT_TRUE(Activate());
  EXPECT_FALSE(IsPending(port));
  // A change of these lengths raises neither flag. Since activation left nothing pending, the
  // discard below cannot bring the old length back.
  EXPECT_FALSE(state.TakeRestartPortPending() || state.TakeDirectConnectEnableChanged());
  EXPECT_EQ(Command(port, NetworkPortCommand::discardChanges), "ok");
  EXPECT_EQ(host.Read(port, maxNpduLengthAccepted), "22 06 40");
}

// Each refusal of the configuration is logged once, as a refusal of the device's Network Port write.
TEST_F(SCNetworkPort, EachRefusedWriteSaysWhy) {
  // No write here succeeds, so the 6144 and 1497 in the last two messages are values that the port
  // already holds. 1496 fails on its own range, before the two lengths are compared, and hence has
  // the shorter message.
  const struct {
    PropertyId property;
    std::string_view value;
    std::string_view outcome;
    std::string_view line;
  } cases[] = {
      {scHeartbeatTimeout, "23 01 00 3C", "error 2/37", "networkPort property 4194323: 65596 is greater than 65535"},
      {scHeartbeatTimeout, "21 02", "error 2/37", "invalid SC_Heartbeat_Timeout"},
      {scFailoverHubUri, "75 08 05 77 73 73 3A 2F 2F 68", "error 2/9",
       "networkPort property 4194317 takes a CharacterString in UTF-8, not in character set 5"},
      {maxNpduLengthAccepted, "22 05 D8", "error 2/37", "invalid Max_NPDU_Length_Accepted"},
      {maxNpduLengthAccepted, "22 17 F1", "error 2/37",
       "maxNpduLengthAccepted 6129 + 16 is above the written maxBvlcLengthAccepted 6144"},
      {maxBvlcLengthAccepted, "22 05 DC", "error 2/37",
       "maxBvlcLengthAccepted 1500 is below the written maxNpduLengthAccepted 1497 + 16"},
  };
  for (const auto& [property, value, outcome, line] : cases) {
    SCOPED_TRACE(value);
    device.SetPropertyEnabled(port, property, true);
    log.Take();
    EXPECT_EQ(host.Write(port, property, value), outcome);
    // ElementsAre also fails on a third line, so a reason that is logged twice is caught.
    EXPECT_THAT(log.TakeMessages(), ElementsAre("Error: " + std::string(line),
                                                StartsWith("Error: Error occurred when setting the property")));
  }
  EXPECT_EQ(host.Write(port, scHeartbeatTimeout, "23 01 00 3C"), "error 2/37");
  EXPECT_THAT(log.Take(), StartsWith("::QVRBACnetStack::BACnetDBDevice::SetNetworkPortProprietaryProperty() in file"));
}

TEST_F(SCNetworkPort, HealthFollowsTheActivatedCertificateFiles) {
  device.SetPropertyEnabled(port, currentHealth, true);
  // Without certificate files the time is unspecified, and the details end in the property at
  // fault, here 40 00 02, which is 4194306.
  EXPECT_THAT(host.Read(port, currentHealth),
              StartsWith("0E A4 FF FF FF FF B4 FF FF FF FF 0F 1E 91 02 91 2E 1F 2B 40 00 02"));

  NameCertificates({File(3)});
  // The list reads as two elements even if one file is named; the other holds instance 4194303,
  // which means none. Index 3 is thus out of bounds.
  EXPECT_EQ(host.Read(port, issuerCertificateFiles), "C4 02 80 00 03 C4 02 BF FF FF");
  EXPECT_EQ(host.Read(port, issuerCertificateFiles, 3), "error 2/42");
  EXPECT_FALSE(state.SetIssuerCertificateFiles(std::vector{File(3), File(3)}));
  ASSERT_TRUE(Activate());
  // The operational certificate is now named, so the fault moves on to property 511, which a
  // second issuer file cures below.
  EXPECT_THAT(host.Read(port, currentHealth), HasSubstr("1E 91 02 91 2E 1F 2A 01 FF"));

  NameCertificates({File(3), File(4)});
  ASSERT_TRUE(Activate());
  // Error code 84 is success, and the time is now that of the check, noon.
  EXPECT_EQ(host.Read(port, currentHealth), "0E A4 7C 05 01 03 B4 0C 00 00 00 0F 1E 91 01 91 54 1F");
}

TEST_F(SCNetworkPort, ARewrittenCertificateRestartsThePortAtActivation) {
  NameCertificates({File(3), File(4)});
  ASSERT_TRUE(Activate());
  // Taking the flag also clears it, so that the checks below see what later steps raise.
  EXPECT_TRUE(state.TakeRestartPortPending());

  // File 2 is the signing request, which is no certificate in use, so rewriting it leaves nothing
  // to activate.
  MarkSCCertificateFileChanged(device, 2);
  EXPECT_FALSE(IsPending(port));

  // File 4 is an issuer certificate, but the discard drops its mark. The heartbeat write then
  // gives the activation something to do that needs no restart.
  MarkSCCertificateFileChanged(device, 4);
  EXPECT_EQ(Command(port, NetworkPortCommand::discardChanges), "ok");
  ASSERT_EQ(host.Write(port, scHeartbeatTimeout, "21 3C"), "ok");
  ASSERT_TRUE(Activate());
  EXPECT_FALSE(state.TakeRestartPortPending());

  // A coldstart returns true yet leaves the change of the operational certificate pending; the
  // warmstart is what applies it.
  MarkSCCertificateFileChanged(device, 1);
  EXPECT_TRUE(ApplyNetworkPortChanges(device, ReinitializedStateOfDevice::coldstart, host.callbacks));
  EXPECT_TRUE(IsPending(port));
  EXPECT_TRUE(ApplyNetworkPortChanges(device, ReinitializedStateOfDevice::warmstart, host.callbacks));
  EXPECT_FALSE(IsPending(port));
  EXPECT_TRUE(state.TakeRestartPortPending());
}

TEST_F(SCNetworkPort, CommandsDependOnItsState) {
  using enum NetworkPortCommand;
  // No command callback is set up to here. These are refused as values, whereas the next group is
  // refused as functions that are not supported.
  for (const auto meaningless : {idle, renewFdRegistration, renewDhcp, disconnect, NetworkPortCommand{11}}) {
    EXPECT_EQ(Command(port, meaningless), "error 2/37");
  }
  for (const auto unsupported : {restartDeviceDiscovery, generateCsrFile, validateChanges, NetworkPortCommand{200}}) {
    EXPECT_EQ(Command(port, unsupported), "error 2/45");
  }

  // The callback captures this by reference, so resetting it later turns the host from refusing to
  // accepting.
  std::optional<ErrorCode> refusal = ErrorCode::abortOther;
  host.callbacks.CallbackNetworkPortCommand = [&](uint32_t, uint32_t, NetworkPortCommand, ErrorCode& code) {
    code = refusal.value_or(code);
    return !refusal;
  };
  ASSERT_EQ(host.Write(port, scHeartbeatTimeout, "21 3C"), "ok");
  // An abort code from the host is answered as an abort, not as an error. The refused discard also
  // leaves the heartbeat write pending, which is why the next two commands meet 2/138.
  EXPECT_EQ(Command(port, discardChanges), "abort 0");
  EXPECT_EQ(Command(port, restartPort), "error 2/138");
  EXPECT_EQ(Command(port, generateCsrFile), "error 2/138");
  refusal.reset();
  EXPECT_EQ(Command(port, discardChanges), "ok");
  EXPECT_EQ(Command(port, generateCsrFile), "ok");

  host.callbacks.CallbackSetPropertyBool = nullptr;  // the stack keeps the flag unless the host takes it
  EXPECT_FALSE(device.IsAnySCNetworkPortOutOfService());
  ASSERT_EQ(host.Write(port, outOfService, kTrue), "ok");
  EXPECT_TRUE(device.IsAnySCNetworkPortOutOfService());
  // Out of service the port refuses to generate a request but still restarts; the flag is read
  // before the restart to show that the command raises it.
  EXPECT_EQ(Command(port, generateCsrFile), "error 2/37");
  EXPECT_FALSE(state.TakeRestartPortPending());
  EXPECT_EQ(Command(port, restartPort), "ok");
  EXPECT_TRUE(state.TakeRestartPortPending());
}

// A host that goes on with a command after its write was answered has Command read it until the host is done.
TEST_F(SCNetworkPort, CommandReadsWhatTheHostStillCarriesOut) {
  // The host reports the command as in progress from within its own callback, so the stack must
  // allow that nested call. Inside the lambda, command is the parameter; in the reads below it is
  // the property.
  host.callbacks.CallbackNetworkPortCommand = [&](uint32_t device, uint32_t instance, NetworkPortCommand command,
                                                  ErrorCode&) {
    return host.stack.SetNetworkPortCommandInProgress(device, instance, command);
  };
  EXPECT_EQ(host.Read(port, command), "91 00");
  EXPECT_EQ(Command(port, NetworkPortCommand::generateCsrFile), "ok");
  EXPECT_EQ(host.Read(port, command), "91 09");
  EXPECT_TRUE(host.stack.SetNetworkPortCommandInProgress(FakeHost::kDevice, 2, NetworkPortCommand::idle));
  EXPECT_EQ(host.Read(port, command), "91 00");
  EXPECT_FALSE(host.stack.SetNetworkPortCommandInProgress(FakeHost::kDevice, 9, NetworkPortCommand::idle));
}

TEST_F(SCNetworkPort, ShowsWhatItsDataLinkMirrors) {
  for (const PropertyId property : {scHubFunctionAcceptUris, scHubFunctionBinding, scFailedConnectionRequests}) {
    device.SetPropertyEnabled(port, property, true);
  }
  EXPECT_EQ(host.Read(port, scHubFunctionAcceptUris, 0), "21 00");
  EXPECT_EQ(host.Read(port, scFailedConnectionRequests), "");

  // An empty URI is allowed in this list. The refused ws list leaves the earlier one in place.
  EXPECT_TRUE(state.SetSCHubFunctionAcceptUris({"", "wss://h"}));
  EXPECT_FALSE(state.SetSCHubFunctionAcceptUris({"ws://h"}));
  EXPECT_EQ(host.Read(port, scHubFunctionAcceptUris), "71 00 75 08 00 77 73 73 3A 2F 2F 68");
  state.SetSCHubFunctionBinding(std::string(300, 'x'));
  // FE announces a length in two bytes: 01 2D is 301, the 300 characters and one byte for the
  // character set.
  EXPECT_THAT(host.Read(port, scHubFunctionBinding), StartsWith("75 FE 01 2D 00 78"));
  state.SetSCFailedConnectionRequests({BACnetSCFailedConnectionRequest()});
  EXPECT_THAT(host.Read(port, scFailedConnectionRequests), EndsWith("4E 91 05 91 00 4F"));
  state.SetSCMacAddress(Hex("01 02 03 04 05 06"));
  EXPECT_EQ(host.Read(port, macAddress), "65 06 01 02 03 04 05 06");
}

}  // namespace
}  // namespace QVRBACnetStack

// The objects' own calls, which the host, the data links and the device make rather than a peer: each Network Port
// class by itself, with its setters given values that it takes and values that it refuses, its pending changes and
// their activation; the address bindings; the command history; and the calls that the device makes on the states of
// its objects. Each runs once whole and once with each of its allocations failing: no exception may leave the stack,
// the first line that a failure writes must be its owner's, and what was called shows afterwards either what it showed
// before or what the whole call made of it.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/network/proxy/BACnetStackDeviceAddressProxyTable.h"
#include "stack/objects/BACnetStackCommandHistory.h"
#include "stack/objects/BACnetUtcOffsetSource.h"
#include "stack/objects/DABTable.h"
#include "stack/objects/access/BACnetStackAccessDoor.h"
#include "stack/objects/access/BACnetStackAccessPoint.h"
#include "stack/objects/access/BACnetStackCredentialDataInput.h"
#include "stack/objects/control/BACnetStackAveraging.h"
#include "stack/objects/control/BACnetStackLoadControl.h"
#include "stack/objects/control/BACnetStackProgram.h"
#include "stack/objects/groups/BACnetStackChannel.h"
#include "stack/objects/life_safety/BACnetStackLifeSafetyObject.h"
#include "stack/objects/lighting/BACnetStackBinaryLightingOutput.h"
#include "stack/objects/lighting/BACnetStackLightingOutput.h"
#include "stack/objects/logs/BACnetStackEventLog.h"
#include "stack/objects/logs/BACnetStackTrendLog.h"
#include "stack/objects/logs/BACnetStackTrendLogMultiple.h"
#include "stack/objects/ports/BACnetStackNetworkPortIpv4.h"
#include "stack/objects/ports/BACnetStackNetworkPortIpv6.h"
#include "stack/objects/ports/BACnetStackNetworkPortMSTP.h"
#include "stack/objects/ports/BACnetStackNetworkPortSC.h"
#include "stack/objects/scheduling/BACnetStackSchedule.h"
#include "stack/objects/scheduling/BACnetStackTimer.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/ObjectsInSweep.h"
#include "stack/oom/Sweep.h"
#include "stack/profile/ObjectProfile.h"
#include "stack/services/discovery/BACnetIAmRequest.h"
#include "stack/types/access/BACnetAuthenticationFactor.h"
#include "stack/types/addressing/BACnetAddressBinding.h"
#include "stack/types/logs/BACnetEventLogDatum.h"
#include "stack/types/logs/BACnetLogData.h"
#include "stack/types/logs/BACnetLogDatum.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {

// A list source with more state than a std::function holds in place, of a type with a name of its own, so that the
// port's setter that is made for it is named where it allocates.
struct ListRefresher {
  // Counts in storage of its own and touches nothing of the port, so a read that passes through
  // the list source leaves the port's state as it was.
  void operator()(PropertyId) { ++calls[0]; }
  // Not owning: the refresher is handed to the very port that it points to, and a shared pointer
  // kept there would form a cycle that keeps the port alive for good.
  BACnetStackNetworkPortSC* port = nullptr;
  // Four words of 8 bytes make 32, and with the pointer 40 on a 64-bit platform. Shrinking this
  // until the whole fits a std::function's own buffer would take away the allocation that the list
  // source's operations are there to fail.
  std::array<uint64_t, 4> calls = {};
};

namespace {

// Adds nothing to the fixture: TEST_F takes the suite's name from its class, so these tests are
// listed and filtered apart from others that share the base.
class OutOfMemoryOfObjects : public OutOfMemory {};

// What a port answers for each property of a Network Port.
std::string LookAt(const BACnetStackNetworkPortBase& port) {
  // Judged calls this with allocations succeeding, so the text itself cannot be cut short. A
  // property that is not served is left out, which means that one that starts or stops being
  // served changes the text just as a changed value does.
  std::string shown;
  ObjectProfile::Of(ObjectType::networkPort)
      ->Profiles()
      .ForEach([&](PropertyId property, const BACnetPropertyProfile&) {
        // Declared inside the walk, so that no property's answer or error is still there when the
        // next one is read.
        BACnetAbstractSyntaxType value;
        BACnetStackErrorContainer error;
        if (port.GetNetworkPortProperty({property, {}, value, error}).IsServed()) {
          // The number before the encoding tells in a failure's message which property differs,
          // and keeps two properties with equal values apart.
          shown += std::to_string(static_cast<uint32_t>(property)) + ":" + ToHex(EncodingOf(value)) + " ";
        }
      });
  return shown;
}

using SC = BACnetStackNetworkPortSC;
using MSTP = BACnetStackNetworkPortMSTP;
using Ipv6 = BACnetStackNetworkPortIpv6;
using Base = BACnetStackNetworkPortBase;

// Three different instances, so that their roles can be told apart in what a port shows: 1 and 2
// are the issuers, 3 is the operational certificate, and 3 also serves as the surplus entry where
// a list of three issuers is tried.
constexpr BACnetObjectIdentifier kFile1{ObjectType::file, 1};
constexpr BACnetObjectIdentifier kFile2{ObjectType::file, 2};
constexpr BACnetObjectIdentifier kFile3{ObjectType::file, 3};

// A BACnet/SC port with both issuers and an operational certificate, and what the data link mirrors in it.
std::shared_ptr<SC> MakeScPort() {
  // The checks on the setters matter for the sweep: if a value were refused here, the operations
  // would run on a port that lacks it and would still compare equal. Judged makes the port while
  // allocations succeed, so a check that fails points to the values and not to memory.
  auto port = std::make_shared<SC>(NetworkPortParameters{});
  port->SetOperationalCertificateFile(kFile3);
  const BACnetObjectIdentifier issuers[] = {kFile1, kFile2};
  EXPECT_TRUE(port->SetIssuerCertificateFiles(issuers));
  EXPECT_TRUE(port->SetSCPrimaryHubUri("wss://hub.example:4443/primary"));
  EXPECT_TRUE(port->SetSCHubFunctionAcceptUris({"wss://one.example:4443/hub", "wss://two.example:4443/hub"}));
  EXPECT_TRUE(port->SetSCDirectConnectAcceptUris({"wss://one.example:4444/direct"}));
  // One text with the two URIs parted by a space, where the accept URIs above are a list of
  // separate strings.
  EXPECT_TRUE(port->SetSCHubFunctionBinding("wss://one.example:4443/hub wss://two.example:4443/hub"));
  EXPECT_TRUE(port->SetSCMacAddress(Hex("01 02 03 04 05 06")));
  return port;
}

// Ties Judged to LookAt, so two states of a port count as the same when each property that it
// serves encodes alike. Something that a port keeps but serves through no Network Port property is
// not compared; an operation about such state needs a look of its own.
template <class Port>
Operation OnPort(std::string name, std::function<std::shared_ptr<Port>()> make, std::function<void(Port&)> call) {
  return Judged<Port>(std::move(name), std::move(make), std::move(call), [](Port& port) { return LookAt(port); });
}

// Reads every property of the port, as a peer's read does, with nothing made on the caller's side.
void ReadEvery(const BACnetStackNetworkPortBase& port) {
  // The same walk as in LookAt, but run as the call under test while memory fails. It builds no
  // text and drops the answers: Judged only needs to see that the reading left the port showing
  // what it showed before.
  ObjectProfile::Of(ObjectType::networkPort)
      ->Profiles()
      .ForEach([&](PropertyId property, const BACnetPropertyProfile&) {
        BACnetAbstractSyntaxType value;
        BACnetStackErrorContainer error;
        // Served or not, the walk goes on, so one failed read does not keep the later properties
        // from being read in the same run.
        port.GetNetworkPortProperty({property, {}, value, error}).IsServed();
      });
}

// Each operation gets a port made afresh by MakeScPort, so the order of the entries does not
// matter and none sees what another did to its port.
std::vector<Operation> ScPortCalls() {
  // `prepare` runs inside `make`, thus with allocations succeeding and ahead of the first look:
  // what it does belongs to the state before the call. The functions are captured by value, since
  // the operations are run after this function has returned.
  const auto sc = [](
                      std::string name, std::function<void(SC&)> call, std::function<void(SC&)> prepare = [](SC&) {}) {
    return OnPort<SC>(
        "BACnet/SC port, " + name,
        [prepare] {
          std::shared_ptr<SC> port = MakeScPort();
          prepare(*port);
          return port;
        },
        std::move(call));
  };
  // Kept as a pointer to the literal, so that the lambdas copy it without allocating. The text is
  // far longer than what a std::string holds in place, so a string made from it needs storage of
  // its own, which can then fail.
  const auto hub = "wss://failover.example:4443/failover-hub-with-a-long-path-beyond-the-small-string";
  using Uris = std::vector<std::string>;
  // Opens the pending changes before it gives the values, one that needs storage and one that is a
  // mere flag, so that taking back and activating both start with a set of changes open.
  const auto openChanges = [=](SC& port) {
    port.BeginPendingChanges();
    port.SetSCFailoverHubUri(hub);
    port.SetSCDirectConnectInitiateEnable(true);
  };
  return {
      sc("lengths and times out of range",
         [](SC& port) {
           // Each setter gets a value that it is meant to refuse, so what runs is the path of the
           // refusal. The port should end as it began, whichever allocation on that path fails.
           port.SetSCMaxBVLCLengthAccepted(1);
           port.SetSCMaxNPDULengthAccepted(1);
           port.SetSCConnectWaitTimeout(1);
           port.SetSCDisconnectWaitTimeout(1);
           port.SetSCHeartbeatTimeout(1);
           port.SetSCMinimumReconnectTime(1);
           port.SetSCMaximumReconnectTime(1);
           // An enumeration with a fixed underlying type may be brace-initialised from a number,
           // which lets the test hand over a state by value alone, without an enumerator for it.
           port.SetSCHubConnectorState(SCHubConnectorState{9});
         }),
      sc("a failover hub", [=](SC& port) { port.SetSCFailoverHubUri(hub); }),
      sc("a hub URI that is not secure", [](SC& port) { port.SetSCPrimaryHubUri("http://hub.example/"); }),
      sc("three issuers, and two that are one",
         [](SC& port) {
           // Two checks in one operation: the list of three goes through the port's setter, while
           // the pair that names one file twice goes to the static check, which has no port to
           // change.
           const BACnetObjectIdentifier three[] = {kFile1, kFile2, kFile3};
           port.SetIssuerCertificateFiles(three);
           const BACnetObjectIdentifier same[] = {kFile1, kFile1};
           SC::AreValidIssuerCertificateFiles(same);
         }),
      sc("other issuers",
         [](SC& port) {
           // The same two files as in MakeScPort, in the other order. A setter that failed between
           // the two entries would leave file 2 twice or file 1 twice, which is neither the old
           // list 1, 2 nor the new list 2, 1, and Judged would report it.
           const BACnetObjectIdentifier issuers[] = {kFile2, kFile1};
           port.SetIssuerCertificateFiles(issuers);
         }),
      sc("direct-connect accept URIs that it refuses",
         [=](SC& port) { port.SetSCDirectConnectAcceptUris(Given([] { return Uris{"ws://plain.example/"}; })); }),
      sc("direct-connect accept URIs",
         [=](SC& port) { port.SetSCDirectConnectAcceptUris(Given([=] {
                           // Two URIs that both need storage: a list that kept the first and lost
                           // the second would show one entry, which is neither the old list nor
                           // the whole new one. Given builds the strings and the vector, so that
                           // the failures fall on the port's work and not on the test's.
                           return Uris{hub, hub};
                         })); }),
      sc("hub function accept URIs",
         [=](SC& port) { port.SetSCHubFunctionAcceptUris(Given([=] { return Uris{hub}; })); }),
      sc("a direct-connect binding", [=](SC& port) { port.SetSCDirectConnectBinding(hub); }),
      sc("a hub function binding", [=](SC& port) { port.SetSCHubFunctionBinding(hub); }),
      OnPort<SC>(
          "BACnet/SC port, its first VMAC", [] { return std::make_shared<SC>(NetworkPortParameters{}); },
          [](SC& port) { port.SetSCMacAddress(Given([] { return Hex("0A 0B 0C 0D 0E 0F"); })); }),
      sc("the pending changes begun", [](SC& port) { port.BeginPendingChanges(); }),
      sc(
          "the pending changes taken back", [](SC& port) { port.DiscardPendingChanges(); }, openChanges),
      sc(
          "the pending changes activated",
          [](SC& port) { port.ActivatePendingChanges(BACnetDateTime(1'714'564'800, 0)); }, openChanges),
      sc("a certificate File rewritten", [](SC& port) { port.MarkCertificateFileChanged(kFile1.GetInstance()); }),
      sc("its health dated", [](SC& port) { port.SetHealthTimestampIfUnspecified(BACnetDateTime(1'714'564'800, 0)); }),
      sc("a hub's status with error details",
         [](SC& port) {
           // Built in full before the setters run, with a text too long to be held in place. What
           // can fail from here on is the port's own handling of it.
           const BACnetSCHubConnection status = Given([] {
             BACnetSCHubConnection made;
             made.SetErrorDetails("the hub closed the connection: its certificate has expired, and was not renewed");
             return made;
           });
           port.SetSCPrimaryHubConnectionStatus(status);
           port.SetSCFailoverHubConnectionStatus(status);
         }),
      sc("its list source", [](SC& port) { port.SetListSource(ListRefresher{&port}); }),
      // Reset cannot answer, and evaluates Current_Health afresh: it is held only to let nothing out.
      Judged<SC>(
          "BACnet/SC port, reset", MakeScPort, [](SC& port) { port.Reset(); }, [](SC&) { return std::string(); }),
      sc("a read of every property through its list source", ReadEvery,
         [](SC& port) { port.SetListSource(ListRefresher{&port}); }),
  };
}

// The plain MS/TP port of these operations: device 10 is bound at MAC 0x0A and its I-Am is cached,
// but no proxy table is attached. The operations that need a table start from
// MakeMstpPortWithProxyTable instead.
std::shared_ptr<MSTP> MakeMstpPort() {
  auto port = std::make_shared<MSTP>(NetworkPortParameters{});
  // Capability is set before proxying is enabled, and the binding and its I-Am follow. Keep the
  // order the same as in MakeMstpPortWithProxyTable, so that the two kinds of port differ by the
  // table alone.
  port->SetProxyCapable(true);
  port->SetSubordinateProxyEnable(true);
  EXPECT_TRUE(port->AddSubordinateAddressBinding({10, 0, Hex("0A")}));
  port->CacheSubordinateIAm(0x0A, BACnetIAmRequest(10, 480, Segmentation{3}, 260), 100);
  return port;
}

// An MS/TP port on network 7 that mirrors its subordinates in a proxy table, which lives as long as the port. The
// port keeps the I-Am of its subordinate after it is linked to the table, or before, when the table therefore holds
// no entry of it yet.
std::shared_ptr<MSTP> MakeMstpPortWithProxyTable(bool linkedBeforeTheIAm) {
  // The order of the members counts: they are destroyed in reverse, so the port goes first, while
  // the table that it was attached to still exists.
  struct Both {
    BACnetStackDeviceAddressProxyTable table;
    // Network 7 here must match the network that the table is given below, since the table is told
    // of no other.
    MSTP port{NetworkPortParameters{ProtocolLevel::bacnetApplication, 7, NetworkNumberQuality::configured}};
  };
  auto both = std::make_shared<Both>();
  const BACnetStackDeviceAddressProxyTable::NetworkTimeout networks[] = {{7, 300}};
  both->table.SetNetworks(networks);
  // Attached at this point, the table is already linked when the I-Am is cached further down. With
  // the flag false this is skipped and the table is attached last, after the I-Am.
  if (linkedBeforeTheIAm) both->port.AttachAddressProxyTable(both->table);
  both->port.SetProxyCapable(true);
  both->port.SetSubordinateProxyEnable(true);
  EXPECT_TRUE(both->port.AddSubordinateAddressBinding({10, 0, Hex("0A")}));
  both->port.CacheSubordinateIAm(0x0A, BACnetIAmRequest(10, 480, Segmentation{3}, 260), 100);
  if (!linkedBeforeTheIAm) both->port.AttachAddressProxyTable(both->table);
  // The aliasing constructor of shared_ptr: the result points to the port but shares ownership of
  // the whole Both, so the table is not destroyed while someone still holds the port.
  return {both, &both->port};
}

// Judged wants a maker without arguments, so the two orders of linking get a function each.
std::shared_ptr<MSTP> MakeProxyingMstpPort() { return MakeMstpPortWithProxyTable(true); }
std::shared_ptr<MSTP> MakeMstpPortJoiningATable() { return MakeMstpPortWithProxyTable(false); }

// The manual bindings of devices 10 and 13, as a peer writes them.
BACnetAbstractSyntaxType ManualBindings() {
  // Device 10 is one that the port has bound already, while 13 is new to it, so writing this list
  // covers both cases.
  BACnetAbstractSyntaxType made;
  made.InsertObjectAndTakeControl(std::make_unique<BACnetAddressBinding>(10, 0, Hex("0A")));
  made.InsertObjectAndTakeControl(std::make_unique<BACnetAddressBinding>(13, 0, Hex("0D")));
  made.SetValid(true);
  return made;
}

// Starts from the port that is linked to a proxy table, so that taking a binding out again runs
// with a table attached. The bindings go in through the property, as a write does, and the check
// makes sure that they were accepted.
std::shared_ptr<MSTP> MakeMstpPortWithManualBindings() {
  std::shared_ptr<MSTP> port = MakeProxyingMstpPort();
  const BACnetAbstractSyntaxType written = ManualBindings();
  BACnetStackErrorContainer error;
  EXPECT_TRUE(
      port->SetNetworkPortProperty({PropertyId::manualSubordinateAddressBinding, {}, written, error}).IsServed());
  return port;
}

// The operations capture what they use by value, the I-Am included, because they run after this
// function has returned. Those made with `mstp` have no proxy table; those that need one name
// their maker.
std::vector<Operation> MstpPortCalls() {
  const auto mstp = [](std::string name, std::function<void(MSTP&)> call) {
    return OnPort<MSTP>("MS/TP port, " + name, MakeMstpPort, std::move(call));
  };
  // From device 11, which the makers do not bind, so that binding it and forwarding its I-Am bring
  // something new to the port.
  const BACnetIAmRequest iAm(11, 480, Segmentation{3}, 260);
  // The binding holds its MAC as octets in storage. Making it through Given keeps that storage out
  // of the sweep, so that a failure hits the port that takes the binding and not the argument.
  const auto binding = [](uint32_t device, std::string_view mac) {
    return Given([=] { return BACnetAddressBinding(device, 0, Hex(mac)); });
  };
  return {
      mstp("a subordinate bound, its I-Am kept, heard and forwarded",
           [=](MSTP& port) {
             // When the binding cannot be made the call ends here, and the port has to show what
             // it showed before. Going on would cache an I-Am for a subordinate that the port has
             // not bound.
             if (!port.AddManualSubordinateAddressBinding(binding(11, "0B"))) return;
             port.CacheSubordinateIAm(0x0B, iAm, 100);
             port.StoreHeardIAm({11, 0x0B}, iAm);
             port.ForwardSubordinateIAm(0x0B, iAm, 100);
             port.AnnounceCachedIAms(100);
           }),
      mstp("a read of every property", ReadEvery),
      OnPort<MSTP>("MS/TP port, its cached I-Ams announced to its proxy table", MakeProxyingMstpPort,
                   [](MSTP& port) { port.AnnounceCachedIAms(200); }),
      OnPort<MSTP>("MS/TP port, its cached I-Ams announced to a proxy table that holds none of them",
                   MakeMstpPortJoiningATable, [](MSTP& port) { port.AnnounceCachedIAms(200); }),
      OnPort<MSTP>("MS/TP port, a subordinate's I-Am forwarded to its proxy table", MakeProxyingMstpPort,
                   [=](MSTP& port) { port.ForwardSubordinateIAm(0x0B, iAm, 200); }),
      OnPort<MSTP>("MS/TP port, manual bindings taken out", MakeMstpPortWithManualBindings,
                   [](MSTP& port) {
                     // RemoveListElements wants a device and callbacks, which a port by itself
                     // does not have. One host serves the runs that follow: it is made at the
                     // first call, inside Given so that its many allocations succeed, and it stays
                     // until the process ends.
                     static FakeHost* const host = Given([] {
                       auto* made = new FakeHost;
                       made->AddIpDevice();
                       return made;
                     });
                     // Names one of the two bindings that the maker wrote: from 10 and 13, the
                     // whole call leaves 13. A list with both or with 13 alone passes; an empty
                     // one, or one with 10 alone, would be reported.
                     const BACnetAbstractSyntaxType elements = Given([] {
                       BACnetAbstractSyntaxType made;
                       made.InsertObjectAndTakeControl(std::make_unique<BACnetAddressBinding>(10, 0, Hex("0A")));
                       made.SetValid(true);
                       return made;
                     });
                     BACnetStackErrorContainer error;
                     // The port is not an object of that device: the context only lends the device
                     // and the callbacks and gives the port an identifier, instance 2. The outcome
                     // is dropped, since a refusal for want of memory is as good here as success;
                     // the port's look decides.
                     port.RemoveListElements({host->Device(), host->callbacks, {ObjectType::networkPort, 2}},
                                             {PropertyId::manualSubordinateAddressBinding, {}, elements, error})
                         .IsServed();
                   }),
      mstp("manual bindings written",
           [](MSTP& port) {
             // Two bindings in one write, so that a failure between them can be told: a port that
             // took 13 and not 14 would show neither its old list nor the whole new one.
             const BACnetAbstractSyntaxType written = Given([] {
               BACnetAbstractSyntaxType made;
               made.InsertObjectAndTakeControl(std::make_unique<BACnetAddressBinding>(13, 0, Hex("0D")));
               made.InsertObjectAndTakeControl(std::make_unique<BACnetAddressBinding>(14, 0, Hex("0E")));
               made.SetValid(true);
               return made;
             });
             BACnetStackErrorContainer error;
             port.SetNetworkPortProperty({PropertyId::manualSubordinateAddressBinding, {}, written, error}).IsServed();
           }),
      mstp("bindings that it refuses",
           [=](MSTP& port) {
             // An MS/TP address is one octet, and 255 is the broadcast. FF therefore names no
             // single subordinate, and 01 02 is an octet too long. The first goes to the check
             // alone, the second to the call that would store it.
             port.IsAcceptableManualBinding(binding(12, "FF"));
             port.AddSubordinateAddressBinding(binding(12, "01 02"));
           }),
      mstp("a subordinate forgotten, and every binding cleared",
           [](MSTP& port) {
             // Undoes what MakeMstpPort set up, step by step: its one subordinate, the bindings,
             // then proxying. The port was not attached to a table, so the last call has to cope
             // with none.
             port.ForgetSubordinate({10, 0x0A}, 200);
             port.ClearSubordinateBindings();
             port.SetSubordinateProxyEnable(false);
             port.DetachAddressProxyTable();
           }),
  };
}

std::vector<Operation> OtherPortCalls() {
  // Makes the base class itself, with the network type as an argument, so that its setters are run
  // without what a derived port adds.
  const auto ethernet = [] {
    return std::make_shared<Base>(NetworkType::ethernet,
                                  NetworkPortParameters{ProtocolLevel::physical, 0, NetworkNumberQuality::unknown,
                                                        BACnetObjectIdentifier::kNoInstance});
  };
  const auto ipv6 = [] { return std::make_shared<Ipv6>(NetworkPortParameters{}); };
  return {
      OnPort<Base>(
          "a port made with a network type that was removed",
          [] { return std::make_shared<Base>(NetworkType{8}, NetworkPortParameters{}); }, [](Base&) {}),
      OnPort<Base>(
          "a port made, with a network number, a quality and a timeout that it refuses", ethernet,
          [](Base& port) {
            // Valid network numbers end at 65534, as 65535 stands for the global broadcast. It is
            // offered both as the number in force and as the pending one, which have setters of
            // their own.
            port.SetNetworkNumber(65535);
            port.SetNetworkNumberQuality(NetworkNumberQuality{9});
            port.SetPendingNetworkNumber(65535);
            port.SetDeviceAddressProxyTimeout(0);
            // Left as constructed, with nothing inserted and not marked valid: the write has to
            // deal with a value that holds nothing.
            BACnetAbstractSyntaxType invalid;
            BACnetStackErrorContainer error;
            port.SetNetworkPortProperty({PropertyId::networkNumber, {}, invalid, error}).IsServed();
            using Table = PendingBroadcastDistributionTable;
            // An entry of a BACnet/IP broadcast distribution table takes ten octets, six of
            // address and four of mask, so three octets do not make up one.
            port.SetPendingBbmdBroadcastDistributionTable(Given([] { return Table{Hex("01 02 03"), {}, {}}; }));
            port.SetPendingBbmdBroadcastDistributionTable(Given([] { return Table{std::vector<uint8_t>(10), 1, {}}; }));
            port.SetPendingBbmdBroadcastDistributionTable(Given([] {
              // Ten octets are a single entry, yet two strings come beside it, so the parts of the
              // table do not agree in number.
              return Table{std::vector<uint8_t>(10), {}, {"a", "b"}};
            }));
          }),
      OnPort<Base>("a pending host and port, and a validation result", ethernet,
                   [](Base& port) {
                     // The host name exceeds what a std::string holds in place, so keeping it
                     // takes an allocation in the port. Given makes the argument, which leaves
                     // only the port's side to fail.
                     port.SetPendingHostNPort(PropertyId::fdBbmdAddress, Given([] {
                                                return BACnetHostNPort(
                                                    "bbmd.example.with.a.name.beyond.the.small.string", 47808);
                                              }));
                     port.SetCommandValidationResult(Given([] {
                       BACnetHealth result;
                       result.SetResult(ErrorClass::property, ErrorCode::invalidConfigurationData);
                       result.SetDetails("a text of some length that the result keeps beside its codes");
                       return result;
                     }));
                     // Comes last so that the discarding runs on a port that has been given both
                     // the pending address and the result.
                     port.DiscardPendingChanges();
                   }),
      OnPort<Ipv6>(
          "an IPv6 port's pending BBMD configuration, begun and activated",
          [] {
            // The port begins with an entry in its active table, so that a pending configuration
            // begun from it has a list to carry and not merely flags.
            auto port = std::make_shared<Ipv6>(NetworkPortParameters{});
            port->SetActiveBbmdBroadcastDistributionTable(
                {Ipv6::MakeAddress(Hex("20 01 0D B8 00 00 00 00 00 00 00 00 00 00 00 01"), 47808)});
            return port;
          },
          [](Ipv6& port) {
            // The pointer may be null, as when no pending configuration could be begun. The edit
            // is then left out, but the activation below still runs and must cope with having
            // nothing to activate.
            if (Ipv6::BbmdConfiguration* pending = port.EditPendingBbmdConfiguration()) {
              pending->acceptFdRegistrations = false;
            }
            port.ActivatePendingBbmdConfiguration();
            // Two octets where an IPv6 address has sixteen, so this is a value of the wrong
            // length.
            port.SetBacnetIpv6MulticastAddress(Given([] { return Hex("FF 02"); }));
          }),
      OnPort<Ipv6>("an IPv6 port made", ipv6, [](Ipv6&) {}),
      OnPort<Ipv6>("a read of every property of an IPv6 port", ipv6, ReadEvery),
      OnPort<BACnetStackNetworkPortIpv4>(
          "an IPv4 port, with a mode that it refuses",
          [] { return std::make_shared<BACnetStackNetworkPortIpv4>(NetworkPortParameters{}, IPMode{7}); },
          [](BACnetStackNetworkPortIpv4& port) { port.SetBacnetIpMode(IPMode{9}); }),
  };
}

TEST_F(OutOfMemoryOfObjects, NetworkPortsByThemselves) {
  Sweep([] {
    std::vector<Operation> operations = ScPortCalls();
    // An initializer list's elements are const, so `more` is a copy of each vector. Moving out of
    // it empties that copy only.
    for (std::vector<Operation> more : {MstpPortCalls(), OtherPortCalls()}) {
      std::move(more.begin(), more.end(), std::back_inserter(operations));
    }
    return operations;
  });
}

// A call that the device or the host makes on the state of one of its objects: `prepare` readies the state with every
// allocation succeeding, and the object then reads as it did before the call or as the whole call left it.
template <class State>
Operation Own(std::string what, std::function<void(FakeHost&, State&)> call,
              std::function<void(FakeHost&, State&)> prepare = {}) {
  // The state's own type supplies the object's type, so the row that makes the device and the
  // object that is read cannot disagree. What the object shows is what a peer reads of it through
  // the host, unlike the ports above, which are asked directly.
  const BACnetObjectIdentifier object(State::kObjectType, kInstance);
  // The lambdas below capture by value, which copies the row and not the reference, so they do not
  // depend on where the row came from.
  const StateRow& row = StateRowOf(State::kObjectType);
  return Judged<FakeHost>(
      "object type " + std::to_string(static_cast<unsigned>(State::kObjectType)) + ", " + what,
      [=] {
        std::shared_ptr<FakeHost> host = MakeDeviceWith(row);
        // An operation without a `prepare` has an empty function here, and calling that would
        // throw. The state is looked up in this host, because each run makes a new one. The cast
        // is used unchecked: it relies on the row having added an object of this type with
        // instance kInstance.
        if (prepare) prepare(*host, *Downcast<State>(host->Device().FindState(object)));
        return host;
      },
      [=](FakeHost& host) { call(host, *Downcast<State>(host.Device().FindState(object))); },
      [=](FakeHost& host) { return ReadAllOf(host, object); });
}

// Midnight UTC that began 2024-05-01 is 1,714,521,600 and twelve hours are 43,200 seconds, which
// add up to this. It is the time at which the device's clock stands, so records made with it agree
// with the clock.
constexpr LogTime kNoon{1'714'564'800, 0};

// The host's clock put forward by five seconds.
template <class Log>
void RecordTimeChangeOf(FakeHost& host, Log& log) {
  // A template because the three kinds of log have the call in common but not their type: the
  // object's identifier is built from the log's own kObjectType.
  log.RecordTimeChange({host.Device(), host.callbacks, {Log::kObjectType, kInstance}}, {kNoon.now, 5.0f, 0});
}

// The origin of a command from the device itself.
CommandOrigin Nobody() { return {}; }

// In each entry the call under test is written first and the preparation after it, though they run
// the other way round. Put into the preparation whatever has to be in place already, for only the
// call runs while memory fails.
std::vector<Operation> OwnCallsOfObjects() {
  using Door = BACnetStackAccessDoor;
  using Light = BACnetStackLightingOutput;
  using BinaryLight = BACnetStackBinaryLightingOutput;
  using LifeSafety = BACnetStackLifeSafetyObject;
  using TrendLog = BACnetStackTrendLog;
  using EventLog = BACnetStackEventLog;
  using Multiple = BACnetStackTrendLogMultiple;
  // The fade takes 2000 ms, so a single second leaves it under way. The operations that run it on
  // by one second therefore meet a light in the middle of its fade, not one that has arrived.
  const auto command = [] {
    return Given([] {
      BACnetLightingCommand made;
      made.SetOperation(LightingOperation{1});
      made.SetTargetLevel(60);
      made.SetFadeTime(2000);
      made.SetPriority(9);
      return made;
    });
  };
  return {
      Own<Door>("a pulse commanded at priority 6",
                [](FakeHost&, Door& door) { door.WritePresentValue(DoorValue{3}, 6, Nobody()); }),
      Own<Door>(
          "relinquished at priority 6", [](FakeHost&, Door& door) { door.WritePresentValue({}, 6, Nobody()); },
          [](FakeHost&, Door& door) { door.WritePresentValue(DoorValue{1}, 6, Nobody()); }),
      Own<Light>("a level commanded at priority 7",
                 [](FakeHost&, Light& light) {
                   // The call wants a variable for `blink`, but its value is not judged: only what
                   // the object reads afterwards counts.
                   bool blink = false;
                   light.WritePresentValue(42.0f, 7, blink, Nobody());
                 }),
      Own<Light>("a fade to 60 %",
                 [=](FakeHost&, Light& light) {
                   const BACnetLightingCommand fade = command();
                   bool blink = false;
                   light.ApplyLightingCommand(fade, blink, Nobody());
                 }),
      Own<Light>(
          "its fade run on", [](FakeHost&, Light& light) { light.Loop(1000); },
          [=](FakeHost&, Light& light) {
            // The preparation already runs under Judged's Pause, so the Pause that `command` takes
            // is nested in it. This relies on the inner one leaving the outer in force when it
            // ends.
            const BACnetLightingCommand fade = command();
            bool blink = false;
            light.ApplyLightingCommand(fade, blink, Nobody());
          }),
      Own<BinaryLight>("switched on at priority 5",
                       [](FakeHost&, BinaryLight& light) {
                         bool blink = false;
                         light.WritePresentValue(BinaryLightingPV{1}, 5, blink, Nobody());
                       }),
      Own<BinaryLight>(
          "its warning run on", [](FakeHost&, BinaryLight& light) { light.Loop(1000); },
          [](FakeHost&, BinaryLight& light) {
            // Switched on first and then given the warning value at the same priority, so that the
            // warning starts from a light that is on.
            bool blink = false;
            light.WritePresentValue(BinaryLightingPV{1}, 5, blink, Nobody());
            light.WritePresentValue(BinaryLightingPV{2}, 5, blink, Nobody());
          }),
      Own<LifeSafety>("its source written by the one that wrote it",
                      [](FakeHost&, LifeSafety& point) {
                        // The same value is passed for both arguments, which is the case where the
                        // writer and the new source are one. It is built once beforehand, and the
                        // octets of its address are storage that a copy has to allocate.
                        const BACnetValueSource source = Given([] {
                          BACnetValueSource made;
                          made.SetAddress({7, Hex("C0 A8 01 07 BA C0")});
                          return made;
                        });
                        point.SetValueSourceFromWrite(source, source);
                      }),
      Own<BACnetStackCredentialDataInput>("a factor read at the host",
                                          [](FakeHost&, BACnetStackCredentialDataInput& input) {
                                            const BACnetAuthenticationFactor factor = Given([] {
                                              return BACnetAuthenticationFactor(AuthenticationFactorType{11}, 0,
                                                                                Hex("01 02 03 04 05 06 07 08"));
                                            });
                                            input.SetPresentValueDirect(factor);
                                          }),
      Own<BACnetStackProgram>("halted with a description",
                              [](FakeHost&, BACnetStackProgram& program) {
                                // The description is longer than a std::string holds in place, so
                                // storing it takes an allocation. A shorter text would let this
                                // operation pass without testing that.
                                program.SettleState(ProgramState{4}, ProgramError{1},
                                                    "halted for a reason that takes more than a few words to tell");
                              }),
      Own<BACnetStackProgram>("a location",
                              [](FakeHost&, BACnetStackProgram& program) {
                                program.SetProgramLocation(
                                    "line 120 of the program, in the part that runs once a minute");
                              }),
      Own<BACnetStackAveraging>("a window of 20 samples",
                                [](FakeHost&, BACnetStackAveraging& average) { average.SetWindow(60, 20); }),
      Own<BACnetStackTimer>("a value for the transition to running",
                            [](FakeHost&, BACnetStackTimer& timer) {
                              // Not const, unlike the arguments around it, because it is moved
                              // into the timer below and a const value would be copied instead.
                              BACnetTimerStateChangeValue value = Given([] {
                                BACnetTimerStateChangeValue made;
                                made.SetPrimitive(BACnetPrimitiveCharSTRING("started by the schedule of the day"));
                                return made;
                              });
                              timer.SetStateChangeValue(TimerTransition{2}, std::move(value));
                            }),
      Own<BACnetStackTimer>("reset", [](FakeHost& host, BACnetStackTimer& timer) { timer.Reset(host.Device()); }),
      Own<BACnetStackSchedule>("a present value and a default",
                               [](FakeHost&, BACnetStackSchedule& schedule) {
                                 // Ownership goes along with the unique pointer, so the value is
                                 // freed even when the call fails. Only the making of the value is
                                 // shielded by Given.
                                 schedule.SetPresentValueAndTakeControl(
                                     Given([] { return std::make_unique<BACnetPrimitiveREAL>(21.5f); }));
                               }),
      Own<TrendLog>("a record inserted",
                    [](FakeHost&, TrendLog& log) {
                      log.InsertLogRecord(kNoon,
                                          Given([] { return BACnetLogDatum(21.5f, BACnetLogDatum::realValue); }));
                    }),
      Own<TrendLog>("a log-status record inserted", [](FakeHost&, TrendLog& log) { log.InsertLogStatusRecord(kNoon); }),
      Own<EventLog>("a log-status record inserted at a time",
                    [](FakeHost&, EventLog& log) {
                      // The bit string keeps its bits in storage, so the datum is completed here
                      // before the log is asked to insert it.
                      const BACnetEventLogDatum datum = Given([] {
                        BACnetEventLogDatum made;
                        made.SetLogStatus(BACnetPrimitiveBitSTRING(std::vector<bool>{true, false, false}));
                        return made;
                      });
                      log.InsertLogRecordAtTime(kNoon, datum);
                    }),
      Own<Multiple>("a time change inserted",
                    [](FakeHost&, Multiple& log) {
                      log.InsertLogRecordAndTakeControl(kNoon,
                                                        Given([] { return std::make_unique<BACnetLogData>(5.0f); }));
                    }),
      Own<TrendLog>("a time change recorded", [](FakeHost& host, TrendLog& log) { RecordTimeChangeOf(host, log); }),
      Own<Multiple>("a time change recorded", [](FakeHost& host, Multiple& log) { RecordTimeChangeOf(host, log); }),
      Own<EventLog>("a time change recorded", [](FakeHost& host, EventLog& log) { RecordTimeChangeOf(host, log); }),
      Own<EventLog>(
          "asked whether it logs, disabled",
          [](FakeHost&, EventLog& log) {
            // Lives on the stack for the length of the call, so nothing may hold on to it
            // afterwards. The log's answer is dropped; what the log reads after being asked is
            // what counts.
            BACnetFixedUtcOffsetSource utcOffset(0);
            log.CheckShouldLog(kNoon.now, utcOffset);
          },
          [](FakeHost&, EventLog& log) {
            // Clears the log's status flags and then disables it, so that the call under test
            // finds a log that is already disabled.
            log.SetLogStatus(false, false, false);
            log.SetEnable(false);
          }),
      Own<TrendLog>("a value compared with the one before",
                    [](FakeHost&, TrendLog& log) {
                      // No preparation offers the log an earlier value, so this is the first that
                      // the operation gives it. The text needs storage, and a copy that the log
                      // keeps for the next comparison would have to allocate it.
                      const BACnetAbstractSyntaxType value = Given([] {
                        BACnetAbstractSyntaxType made;
                        made.InsertObjectAndTakeControl(std::make_unique<BACnetPrimitiveCharSTRING>(
                            "a value that is text, and longer than a small string holds"));
                        return made;
                      });
                      log.HasValueChanged(value, std::nullopt);
                    }),
      Own<BACnetStackAccessPoint>(
          "an access event fired while its events are recorded",
          [](FakeHost&, BACnetStackAccessPoint& point) {
            // Recording was started in the preparation, so the event has to be recorded as well as
            // fired, and the recording is a further place where memory can run out.
            point.FireAccessEvent(AccessEvent{1}, BACnetDateTime(kNoon.now, 0), {5, ObjectType::accessCredential, 1});
          },
          [](FakeHost&, BACnetStackAccessPoint& point) { point.StartRecording(); }),
      Own<BACnetStackAccessPoint>(
          "its recorded events taken", [](FakeHost&, BACnetStackAccessPoint& point) { point.FinishRecording(); },
          [](FakeHost&, BACnetStackAccessPoint& point) {
            // Recording starts before the event is fired; the other way round there would be no
            // recorded event for FinishRecording to take.
            point.StartRecording();
            point.FireAccessEvent(AccessEvent{1}, BACnetDateTime(kNoon.now, 0), {5, ObjectType::accessCredential, 1});
          }),
      Own<Door>(
          "its pulse ended by the next second's ticks", [](FakeHost& host, Door&) { host.Advance(1); },
          [](FakeHost&, Door& door) { door.WritePresentValue(DoorValue{3}, 6, Nobody()); }),
      Own<Light>(
          "its fade run on by the next second's ticks", [](FakeHost& host, Light&) { host.Advance(1); },
          [=](FakeHost&, Light& light) {
            // The same preparation as for the direct call of Loop above. There the light is run on
            // alone; here the host advances a second and the device runs its objects, so the
            // failures also reach the code that leads to the light.
            const BACnetLightingCommand fade = command();
            bool blink = false;
            light.ApplyLightingCommand(fade, blink, Nobody());
          }),
      Own<BinaryLight>(
          "its warning run on by the next second's ticks", [](FakeHost& host, BinaryLight&) { host.Advance(1); },
          [](FakeHost&, BinaryLight& light) {
            // Prepared as for the direct call of Loop, but run on through the host's ticks, so
            // that a failure on the way to the light is covered too.
            bool blink = false;
            light.WritePresentValue(BinaryLightingPV{1}, 5, blink, Nobody());
            light.WritePresentValue(BinaryLightingPV{2}, 5, blink, Nobody());
          }),
      Own<BACnetStackTimer>(
          "run out in the next second's ticks", [](FakeHost& host, BACnetStackTimer&) { host.Advance(2); },
          [](FakeHost& host, BACnetStackTimer&) {
            // Writing Present_Value starts a Timer with the written value as its time in
            // milliseconds. This is 1 ms, which is well over within the two seconds that the host
            // then advances.
            host.Write({ObjectType::timer, kInstance}, PropertyId::presentValue, "21 01");
          }),
      Own<BACnetStackSchedule>("a default",
                               [](FakeHost&, BACnetStackSchedule& schedule) {
                                 schedule.SetScheduleDefaultAndTakeControl(
                                     Given([] { return std::make_unique<BACnetPrimitiveREAL>(18.0f); }));
                               }),
  };
}

// A peer's ReadRange of a log's buffer, by position, by sequence number and by time, after three records.
template <class Log>
std::vector<Operation> RangesOf(std::function<void(Log&, LogTime)> insert) {
  // Each range becomes an operation of its own, on a device made afresh, so the log is filled anew
  // for every one. The three kinds of log differ in how a record goes in, which is why the caller
  // supplies `insert`.
  const BACnetObjectIdentifier object(Log::kObjectType, kInstance);
  // The start that the requests share: the object's identifier under context tag 0, then the
  // Log_Buffer property under tag 1. The shifts put the 32-bit identifier's highest octet first.
  // For a Trend Log, type 20, instance 1 gives 20 * 2^22 + 1, which is sent as 05 00 00 01.
  const std::string log = "0C " +
                          ToHex(std::vector<uint8_t>{
                              static_cast<uint8_t>(object.GetRaw() >> 24), static_cast<uint8_t>(object.GetRaw() >> 16),
                              static_cast<uint8_t>(object.GetRaw() >> 8), static_cast<uint8_t>(object.GetRaw())}) +
                          " 19 83";
  // The form of a range is told by the tag that opens and closes it, 3, 6 or 7, and without one
  // the whole buffer is asked for. The counts are signed: by position it is 3 records onward from
  // 1, by sequence number FE is -2, so 2 records backward from number 2, and by time it is 5
  // records onward from noon.
  const std::pair<std::string, std::string> ranges[] = {
      {"by position", " 3E 21 01 31 03 3F"},
      {"by sequence number", " 6E 21 02 31 FE 6F"},
      {"by time", " 7E A4 7C 05 01 03 B4 0C 00 00 00 31 05 7F"},
      {"whole", ""},
  };
  std::vector<Operation> operations;
  for (const auto& [what, range] : ranges) {
    operations.push_back(Own<Log>(
        "a ReadRange of its buffer " + what,
        [frame = FromAPeer(static_cast<uint8_t>(ConfirmedService::readRange), log + range)](FakeHost& host, Log&) {
          {
            // Queueing copies the frame, which is the test's work and must not fail. The Pause
            // ends with this block, so that Run below handles the request with the failures in
            // force.
            const FailingAllocator::Pause pause;
            host.Queue(frame);
          }
          host.Run();
        },
        [insert](FakeHost&, Log& state) {
          // The records lie a minute apart, at 12:00, 12:01 and 12:02, so that a range by time can
          // tell them from each other. They go in with allocations succeeding, as the preparation
          // runs under Judged's Pause.
          for (int64_t minute = 0; minute < 3; ++minute) insert(state, {kNoon.now + 60 * minute, 0});
        }));
  }
  return operations;
}

// A peer's request of a service, with its parameters after the object's property, for an object that an earlier
// request of the same kind readied.
struct Asked {
  // The texts are views, so an entry must be made from literals, which live as long as the
  // program. The object asked has instance kInstance, so the table names its type only.
  ObjectType type;
  std::string_view what;
  ConfirmedService service;
  PropertyId property;
  std::string_view rest;         // after the property: [2] array index, [3] value, [4] priority
  // Left empty for a request that can run on the object as the device makes it. Reading a list or
  // taking an element out needs it, or there would be nothing in the list to read or take.
  std::string_view before = {};  // the value of a WriteProperty sent first, with every allocation succeeding
};

// The values stand between 3E and 3F, which open and close context tag 3. A read has no value, so
// its rest is empty. Where an element is taken out, the earlier write put in two and one is named,
// so the whole call leaves the other: a list that is empty afterwards would be reported.
const Asked kAskings[] = {
    {ObjectType::accessCredential, "disabled", ConfirmedService::writeProperty, PropertyId::credentialDisable,
     "3E 91 01 3F"},
    {ObjectType::averaging, "a window of other samples", ConfirmedService::writeProperty, PropertyId::windowSamples,
     "3E 21 05 3F"},
    {ObjectType::program, "asked to load", ConfirmedService::writeProperty, PropertyId::programChange, "3E 91 01 3F"},
    {ObjectType::calendar, "a date list", ConfirmedService::writeProperty, PropertyId::dateList,
     "3E 0C 7C 05 01 03 0C 7C 05 02 04 3F"},
    {ObjectType::calendar, "a date taken out of its list", ConfirmedService::removeListElement, PropertyId::dateList,
     "3E 0C 7C 05 01 03 3F", "3E 0C 7C 05 01 03 0C 7C 05 02 04 3F"},
    {ObjectType::group, "its members", ConfirmedService::writeProperty, PropertyId::listOfGroupMembers,
     "3E 0C 00 80 00 01 1E 09 55 1F 3F"},
    {ObjectType::group, "a member taken out", ConfirmedService::removeListElement, PropertyId::listOfGroupMembers,
     "3E 0C 00 80 00 01 1E 09 55 1F 3F", "3E 0C 00 80 00 01 1E 09 55 1F 0C 00 80 00 02 1E 09 55 1F 3F"},
    {ObjectType::group, "its members read", ConfirmedService::readProperty, PropertyId::listOfGroupMembers, "",
     "3E 0C 00 80 00 01 1E 09 55 1F 0C 00 80 00 02 1E 09 55 1F 3F"},
    {ObjectType::accessUser, "its members read", ConfirmedService::readProperty, PropertyId::members, "",
     "3E 1C 00 80 00 01 1C 00 80 00 02 3F"},
    {ObjectType::accessUser, "its members", ConfirmedService::writeProperty, PropertyId::members,
     "3E 1C 00 80 00 01 1C 00 80 00 02 3F"},
    {ObjectType::accessUser, "a member taken out", ConfirmedService::removeListElement, PropertyId::members,
     "3E 1C 00 80 00 01 3F", "3E 1C 00 80 00 01 1C 00 80 00 02 3F"},
    {ObjectType::schedule, "its present value", ConfirmedService::writeProperty, PropertyId::presentValue,
     "3E 44 41 A0 00 00 3F"},
    {ObjectType::schedule, "its default", ConfirmedService::writeProperty, PropertyId::scheduleDefault,
     "3E 44 41 A0 00 00 3F"},
    {ObjectType::channel, "its present value at priority 8", ConfirmedService::writeProperty, PropertyId::presentValue,
     "3E 44 41 A0 00 00 3F 49 08"},
    {ObjectType::channel, "its references", ConfirmedService::writeProperty, PropertyId::listOfObjectPropertyReferences,
     "3E 0C 00 80 00 01 19 55 0C 00 80 00 02 19 55 3F"},
    {ObjectType::lightingOutput, "its blink warning", ConfirmedService::writeProperty, PropertyId::blinkWarnEnable,
     "3E 11 3F"},
    {ObjectType::binaryLightingOutput, "its egress time", ConfirmedService::writeProperty, PropertyId::egressTime,
     "3E 21 05 3F"},
    {ObjectType::networkPort, "a pending network number", ConfirmedService::writeProperty, PropertyId::networkNumber,
     "3E 21 07 3F"},
};

std::vector<Operation> AskedOfObjects() {
  std::vector<Operation> operations;
  for (const Asked& asked : kAskings) {
    const BACnetObjectIdentifier object(asked.type, kInstance);
    // Captures the loop's variables by reference, which is fine because it is only called within
    // the same turn of the loop. The operations keep the finished frames by value and not this
    // lambda.
    const auto frame = [&](ConfirmedService service, std::string_view rest, uint8_t invokeId) {
      return FromAPeer(static_cast<uint8_t>(service),
                       PropertyReferenceHex(object, asked.property) + " " + std::string(rest), invokeId);
    };
    operations.push_back(Judged<FakeHost>(
        "object type " + std::to_string(static_cast<unsigned>(asked.type)) + ", " + std::string(asked.what),
        [row = StateRowOf(asked.type), first = asked.before.empty()
                                                   ? std::optional<FakeHost::Frame>()
                                                   : frame(ConfirmedService::writeProperty, asked.before, 1)] {
          std::shared_ptr<FakeHost> host = MakeDeviceWith(row);
          // Sent with invoke ID 1, while the request under test has 2, so that the second is not
          // taken for a repeat of the first.
          if (first) host->Receive(*first);
          // Drops what the device has sent so far, such as the answer to the first write, so that
          // the request under test starts with nothing left over.
          host->TakeSent();
          return host;
        },
        [request = frame(asked.service, asked.rest, 2)](FakeHost& host) {
          {
            // The copy of the frame in the queue belongs to the test, so it is made with
            // allocations succeeding. Run comes after the block has closed and is the part that
            // memory fails.
            const FailingAllocator::Pause pause;
            host.Queue(request);
          }
          host.Run();
        },
        [object](FakeHost& host) { return ReadAllOf(host, object); }));
  }
  return operations;
}

TEST_F(OutOfMemoryOfObjects, RequestsOfAPeerWithValuesOfTheirOwn) {
  Sweep([] { return AskedOfObjects(); });
}

TEST_F(OutOfMemoryOfObjects, CallsOnTheStatesOfObjects) {
  Sweep([] {
    std::vector<Operation> operations = OwnCallsOfObjects();
    // Takes the vector by value, so the operations can be moved out of it whatever the caller
    // passed.
    const auto add = [&](std::vector<Operation> more) {
      std::move(more.begin(), more.end(), std::back_inserter(operations));
    };
    // The record is made here without Given, since RangesOf calls this in its preparation, where
    // allocations succeed already. The two log kinds below do the same with insertion calls of
    // their own.
    add(RangesOf<BACnetStackTrendLog>([](BACnetStackTrendLog& log, LogTime time) {
      log.InsertLogRecord(time, BACnetLogDatum(21.5f, BACnetLogDatum::realValue));
    }));
    add(RangesOf<BACnetStackTrendLogMultiple>([](BACnetStackTrendLogMultiple& log, LogTime time) {
      log.InsertLogRecordAndTakeControl(time, std::make_unique<BACnetLogData>(5.0f));
    }));
    add(RangesOf<BACnetStackEventLog>([](BACnetStackEventLog& log, LogTime time) { log.InsertLogStatusRecord(time); }));
    return operations;
  });
}

// The bindings of a device that refers to devices 5 and 6, with a write to 5 waiting.
std::shared_ptr<DABTable> MakeBindings() {
  // Covers three situations at once: device 5 has an address and a waiting write, 6 is referred to
  // but has no address, and 7 is not in the table at all. Both devices are acquired before
  // anything is told about them.
  auto table = std::make_shared<DABTable>();
  table->Acquire(5);
  table->Acquire(6);
  table->UpdateBinding(5, DataLinkType::ipv4, {Hex("C0 A8 01 05 BA C0"), 1, 0, {}});
  table->RememberPendingWrite({{5, {ObjectType::analogValue, 1}, PropertyId::presentValue}, 8, Datatype::real, 1.5});
  return table;
}

std::string LookAt(const DABTable& table) {
  // The first part goes through the entries by index and shows the bindings; the second asks for
  // devices by number and shows state and waiting writes. An entry that was added or removed by
  // halves would therefore show in one part and not fit the other.
  std::string shown;
  for (size_t index = 0; index < table.EntryCount(); ++index) {
    // A new one for each entry, so that an entry without an address cannot show the binding of the
    // one before.
    BACnetAddressBinding binding;
    shown += table.GetBinding(index, binding) ? ToHex(EncodingOf(binding)) + " " : "unbound ";
  }
  // Device 7 is asked for although MakeBindings leaves it out, because an operation acquires it.
  // While it has no entry it shows as -1, which changes to its state once it has been acquired.
  for (const uint32_t device : {5u, 6u, 7u}) {
    const std::optional<DABTable::State> state = table.GetState(device);
    shown += std::to_string(state ? static_cast<int>(*state) : -1) + (table.HasPendingWrites(device) ? "w " : " ");
  }
  return shown;
}

// Each call starts from the table of MakeBindings. Several steps stand in one operation where the
// later ones need what the earlier ones left.
std::vector<Operation> BindingCalls() {
  const auto on = [](std::string name, std::function<void(DABTable&)> call) {
    return Judged<DABTable>("address bindings, " + name, MakeBindings, std::move(call),
                            [](DABTable& table) { return LookAt(table); });
  };
  return {
      on("another device acquired, and one out of range",
         [](DABTable& table) {
           // The second number is one beyond the highest instance, so it cannot name a device. It
           // comes after device 7, so its handling runs on a table that has just grown.
           table.Acquire(7);
           table.Acquire(BACnetObjectIdentifier::kMaxInstance + 1);
         }),
      on("writes remembered, taken, removed and cancelled",
         [](DABTable& table) {
           // A second write for device 5, to another object than the one already waiting, so that
           // the table holds two writes for one device.
           const PendingWrite write{{5, {ObjectType::analogValue, 2}, PropertyId::presentValue}, 9, Datatype::real, 2};
           table.RememberPendingWrite(write);
           // Device 7 was not acquired in this table, so this write is for a device to which the
           // table has no reference.
           table.RememberPendingWrite({{7, {ObjectType::analogValue, 2}, PropertyId::presentValue}});
           // Takes the writes for device 5 out of the table, so that the removal on the next line
           // asks for one that is no longer there.
           table.TakePendingWrites(5);
           table.RemovePendingWrite(write);
           table.CancelPendingWritesForWriteId(3);
         }),
      on("probed, with a device left out",
         [](DABTable& table) {
           table.SetProbeSettings({.interval = 60});
           // Leaves out device 6. The plan and the marking get the same test and the same time, so
           // that the devices marked as probed are the ones that the plan was made for.
           const auto excluded = [](uint32_t instance) { return instance == 6; };
           // Without the time noted there is no planning, and the table has to show what it showed
           // before. The result is tested because the steps below build on that time.
           if (!table.NoteTime(1'000'000)) return;
           table.BuildWhoIsPlan(1'000'000, excluded);
           table.MarkProbed(1'000'000, excluded);
           table.ProbeNow(5);
           table.NeedsImmediateProbe();
         }),
      on("a binding shown",
         [](DABTable& table) {
           // Entry 0 exists, since MakeBindings acquired two devices. Showing a binding copies its
           // address into this variable, and that copy is what can fail; the table itself must not
           // change by being asked.
           BACnetAddressBinding binding;
           table.GetBinding(0, binding);
         }),
      on("a device released, and the table reset",
         [](DABTable& table) {
           // Both references are given up before the reset, so Reset runs on a table that no
           // longer has a user for either device.
           table.Release(5);
           table.Release(6);
           table.Reset();
         }),
  };
}

// A history with a value written at priority 8 by an object of device 5.
std::shared_ptr<BACnetStackCommandHistory> MakeHistory() {
  // The history outlives `source`, which ends with this function, while LookAt reads the slot
  // later. The history must therefore keep a copy and not the pointer. No time is passed, so the
  // record also covers a command without one.
  auto history = std::make_shared<BACnetStackCommandHistory>();
  BACnetValueSource source;
  source.SetObject({5, ObjectType::analogValue, 1});
  history->RecordSlotValue(8, &source, nullptr);
  return history;
}

std::string LookAt(const BACnetStackCommandHistory& history) {
  std::string shown;
  // Each of the 16 priorities leaves a mark, a dash where there is no source, so a source that
  // landed in the wrong slot is told by its position.
  for (uint8_t priority = 1; priority <= 16; ++priority) {
    const BACnetValueSource* source = history.GetValueSource(priority);
    shown += source ? ToHex(EncodingOf(*source)) + " " : "- ";
  }
  // May be null, when no command time is kept; the text then ends in a word in place of an
  // encoding, so the two cases cannot look alike.
  const BACnetTimeStamp* last = history.GetLastCommandTime(16);
  return shown + (last ? ToHex(EncodingOf(*last)) : "never");
}

std::vector<Operation> HistoryCalls() {
  const auto on = [](std::string name, std::function<void(BACnetStackCommandHistory&)> call) {
    return Judged<BACnetStackCommandHistory>("command history, " + name, MakeHistory, std::move(call),
                                             [](BACnetStackCommandHistory& history) { return LookAt(history); });
  };
  // A source given by address holds octets in storage, unlike the object source of MakeHistory, so
  // copying it into a slot needs an allocation.
  const auto addressed = [] {
    return Given([] {
      BACnetValueSource source;
      source.SetAddress({7, Hex("C0 A8 01 07 BA C0")});
      return source;
    });
  };
  const auto stamp = [] {
    return Given([] {
      BACnetTimeStamp time;
      time.SetSequenceNumber(9);
      return time;
    });
  };
  return {
      on("a value recorded from an address",
         [=](BACnetStackCommandHistory& history) {
           // Slot 9 is one that MakeHistory leaves alone, so a source that is stored there only in
           // part cannot hide behind an older one. Source and time are made beforehand, and only
           // their recording is under test.
           const BACnetValueSource source = addressed();
           const BACnetTimeStamp time = stamp();
           history.RecordSlotValue(9, &source, &time);
         }),
      on("a relinquish recorded from an address",
         [=](BACnetStackCommandHistory& history) {
           const BACnetValueSource source = addressed();
           const BACnetTimeStamp time = stamp();
           history.RecordSlotRelinquish(10, &source, &time);
         }),
      on("the source of the command replaced by its writer",
         [=](BACnetStackCommandHistory& history) {
           // Equal to the source that MakeHistory recorded at priority 8, which makes this the
           // writer of that command. Change the two together, or this would no longer be the case
           // of a writer that replaces its own source.
           const BACnetValueSource writer = Given([] {
             BACnetValueSource source;
             source.SetObject({5, ObjectType::analogValue, 1});
             return source;
           });
           const BACnetValueSource replacement = addressed();
           // A failed copy of the replacement must leave the old source in slot 8. An emptied slot
           // would show as a dash, which is neither the state before nor the whole result.
           history.SetSlotValueSource(8, writer, replacement);
         }),
      on("a slot cleared", [](BACnetStackCommandHistory& history) { history.ClearSlot(8); }),
      on("reset", [](BACnetStackCommandHistory& history) { history.Reset(); }),
  };
}

TEST_F(OutOfMemoryOfObjects, AddressBindingsAndCommandHistory) {
  Sweep([] {
    std::vector<Operation> operations = BindingCalls();
    // The temporary vector lives until the loop ends and its elements are not const, so the
    // operations can be moved straight out of it.
    for (Operation& operation : HistoryCalls()) operations.push_back(std::move(operation));
    return operations;
  });
}

// Reads of values that are made afresh for the answer, holding octets of their own: each answers what it answers with
// no failure, or fails with the reason recorded.
TEST_F(OutOfMemoryOfObjects, AnswersThatHoldStorage) {
  // These do not go through Judged: a read leaves the object as it was, so comparing its state
  // would tell nothing. What is judged is the answer itself, together with the error recorded when
  // there is none.
  struct Read {
    std::string what;
    BACnetObjectIdentifier object;
    PropertyId property;
    std::function<void(FakeHost&)> prepare;
  };
  const Read reads[] = {
      {"a Credential Data Input's Present_Value",
       {ObjectType::credentialDataInput, kInstance},
       PropertyId::presentValue,
       [](FakeHost& host) {
         // Set directly on the state, with 300 octets, so that the answer has to allocate a
         // sizeable copy of its own.
         Downcast<BACnetStackCredentialDataInput>(host.Device().FindState({ObjectType::credentialDataInput, kInstance}))
             ->SetPresentValueDirect(
                 BACnetAuthenticationFactor(AuthenticationFactorType{11}, 0, std::vector<uint8_t>(300, 0xA5)));
       }},
      {"a Network Port's IP_DNS_Server", {ObjectType::networkPort, kInstance}, PropertyId::ipDnsServer, {}},
  };
  std::vector<Operation> operations;
  for (const Read& asked : reads) {
    // Takes its own Pause, as there is no Judged around it to do so. The reference read and the
    // runs of the sweep both use it, so they start from devices made alike.
    const auto made = [asked] {
      const FailingAllocator::Pause pause;
      std::shared_ptr<FakeHost> host = MakeDeviceWith(StateRowOf(asked.object.GetObjectType()));
      // The Network Port needs no preparation and has an empty function here, which must not be
      // called.
      if (asked.prepare) asked.prepare(*host);
      return host;
    };
    const auto read = [asked](FakeHost& host, BACnetAbstractSyntaxType& value, BACnetStackErrorContainer& error) {
      return host.Device().GetGeneratedPropertyValue(asked.object, host.callbacks,
                                                     {asked.property, std::nullopt, value, error});
    };
    // Shared, because the operations use it after this turn of the loop has ended. It is filled
    // once, below, and only compared after that.
    const auto whole = std::make_shared<BACnetAbstractSyntaxType>();
    {
      // The answer with nothing failing, from a host of its own. It has to be served, or the
      // comparison below would have nothing sound to compare with; the message names the read that
      // was not.
      const std::shared_ptr<FakeHost> host = made();
      const FailingAllocator::Pause pause;
      BACnetStackErrorContainer error;
      EXPECT_TRUE(read(*host, *whole, error).IsServed()) << asked.what;
    }
    operations.push_back({asked.what, [=] {
                            // A new host, value, error and result for each run, made before the
                            // call is handed over. They are shared because the call and its check
                            // are separate functions: the first writes what the second reads.
                            const std::shared_ptr<FakeHost> host = made();
                            auto value = std::make_shared<BACnetAbstractSyntaxType>();
                            auto error = std::make_shared<BACnetStackErrorContainer>();
                            // Stays empty until the call has come back. If an exception leaves the
                            // read, nothing is stored here, and the check then treats the read as
                            // not served.
                            auto result = std::make_shared<std::optional<PropertyResult>>();
                            return Trial{[=] { *result = read(*host, *value, *error); },
                                         [=]() -> std::string {
                                           // Two outcomes pass: an answer that is served, valid
                                           // and equal to the whole one, or no answer with an
                                           // error recorded. An answer that is served with some
                                           // octets missing fails, and so does a refusal that
                                           // gives no reason.
                                           const bool isServed = result->has_value() && (*result)->IsServed();
                                           if (isServed && value->IsValid() && value->IsEqual(*whole)) return {};
                                           if (!isServed && error->IsSet()) return {};
                                           // Names both halves of the outcome, so an answer that
                                           // was served but differs can be told from a failure
                                           // that was kept silent.
                                           return std::string(value->IsValid() ? "a valid" : "an invalid") +
                                                  " answer, " + (isServed ? "served" : "not served, nothing recorded");
                                         }};
                          }});
  }
  // Hands out a copy, so the vector made above stays complete should the sweep ask for its
  // operations again.
  Sweep([&] { return operations; });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep

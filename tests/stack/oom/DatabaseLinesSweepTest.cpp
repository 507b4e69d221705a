// The refusals of the database's doors, each made on the path where it writes its line, as the hub writes the lines
// that a peer drives: under the hub's limit on them, a refused setter's, a refused claim's or a refused write's line is
// the first of its kind to ask the log for memory, and with that memory failing it is written all the same. Each call
// answers as it does with no failure, and leaves its message, its state or its device as it does then.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/ipv4/BACnetDataLinkIPv4.h"
#include "stack/encoding/BACnetStackErrorContainer.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/network/router/BACnetPhysicalRouter.h"
#include "stack/objects/ObjectContext.h"
#include "stack/objects/ports/BACnetStackNetworkPortBase.h"
#include "stack/objects/ports/NetworkPortParameters.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/HostInSweep.h"
#include "stack/oom/Refusals.h"
#include "stack/oom/Sweep.h"
#include "stack/reporting/cov/BACnetStackActiveCOVMultipleSubcriptions.h"
#include "stack/reporting/events/BACnetStackAlarmAndEventObject.h"
#include "stack/reporting/faults/BACnetFaultAlgorithm.h"
#include "stack/reporting/faults/BACnetOutOfRangeFaultAlgorithm.h"
#include "stack/services/discovery/BACnetIAmRequest.h"
#include "stack/services/events/BACnetEventNotificationRequest.h"
#include "stack/services/properties/BACnetReadRangeACK.h"
#include "stack/types/events/fault/BACnetFaultParameterFaultOutOfRange.h"
#include "stack/types/time/BACnetTimeStamp.h"
#include "support/FakeHost.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

// Turns tables of refused calls into sweep operations and compares each with an undisturbed run of
// itself. A table entry names a factory, a call and, where there is something to look at, a view
// of what the call left. Refusing plays the entry once to learn the expected text, then wraps it
// in a trial that makes a fresh object, calls and compares by the same text. Making and looking
// run with the failures paused, so that a mismatch points at the call. Three tables, for messages,
// for event reporting and for the interface with its ports and links, are handed to Sweep by the
// tests at the ends of their sections.
class DatabaseLinesSweep : public OutOfMemory {};

using enum PropertyId;

// Beyond the 22 bits of an object's instance.
constexpr uint32_t kBeyondInstances = 5'000'000;
constexpr BACnetObjectIdentifier kInput{ObjectType::analogInput, 1};
constexpr BACnetObjectIdentifier kMstpPort{ObjectType::networkPort, 2};

// One refused call on what `make` made. Its answer, and what `look` shows afterwards, are those of the run in which
// every allocation succeeds.
template <class T>
struct Refused {
  using Make = std::function<std::shared_ptr<T>()>;
  using Call = std::function<int64_t(T&)>;
  using Look = std::function<std::string(T&)>;

  // No `look` shows nothing.
  Refused(std::string name, Make make, Call call, Look look = nullptr)
      : name(std::move(name)), make(std::move(make)), call(std::move(call)), look(std::move(look)) {}

  // Becomes the name of the operation that Refusing builds from this entry.
  std::string name;
  // Runs once for the expected outcome and again for each trial, so it must bring about the same
  // state every time. Anything that differed from one run to the next would show as a mismatch.
  Make make;
  // The answer is folded into one integer, whatever the call gives, so that Outcome can print
  // booleans, sizes and error codes alike.
  Call call;
  // May be null, and Outcome then compares the answer alone.
  Look look;
};

// The one text by which both runs are compared: the answer, a space, then the view. An answer of 0
// with no view gives "0 ", and with a view that shows "1" it gives "0 1".
template <class T>
std::string Outcome(const Refused<T>& refused, T& made, int64_t answer) {
  // The view and the joining of strings allocate too. Paused, they cannot fail and spoil a
  // comparison of a call that behaved well.
  const FailingAllocator::Pause pause;
  return std::to_string(answer) + " " + (refused.look ? refused.look(made) : std::string());
}

// Each call in an operation of its own, so that its line is the first of its kind in the run.
template <class T>
std::vector<Operation> Refusing(const std::vector<Refused<T>>& calls) {
  // The entries of one table share the type T, so a table for another type needs a call of its
  // own, joined on with Append.
  std::vector<Operation> operations;
  for (const Refused<T>& refused : calls) {
    std::string whole;
    {
      // The expected run, made while the list is being built. The inner scope lets go of this
      // object at once, so that just its text goes on into the operation and no trial can touch
      // what an earlier run left.
      const std::shared_ptr<T> made = refused.make();
      whole = Outcome(refused, *made, refused.call(*made));
    }
    // Both are captured by copy, because the operation is used after this loop and after the
    // caller's temporary list are gone.
    operations.push_back({refused.name, [refused, whole] {
                            std::shared_ptr<T> made;
                            {
                              // The pause ends with its scope, before the call. The object is
                              // declared outside that scope so that it outlives the pause.
                              const FailingAllocator::Pause pause;
                              made = refused.make();
                            }
                            // The two closures of the trial are separate copies, so the answer
                            // lives on the heap and both hold the same integer. The first writes
                            // it and the second reads it.
                            auto answer = std::make_shared<int64_t>(0);
                            return Trial{[=] { *answer = refused.call(*made); },
                                         [=]() -> std::string {
                                           // Made from this trial's object and answer in just the
                                           // way the expected text was, so equal texts mean an
                                           // equal answer and an equal state. An empty result is a
                                           // pass.
                                           const std::string shown = Outcome(refused, *made, *answer);
                                           return shown == whole
                                                      ? ""
                                                      : "answered and left " + shown + " where it gives " + whole;
                                         }};
                          }});
  }
  return operations;
}

// Takes the second list by value so that its operations can be moved out rather than copied with
// all that their closures hold.
void Append(std::vector<Operation>& operations, std::vector<Operation> more) {
  for (Operation& operation : more) operations.push_back(std::move(operation));
}

// A value-initialised T. For the std::optional types below that is an empty optional, which leaves
// the construction of the message itself to the call under test.
template <class T>
std::shared_ptr<T> Made() {
  return std::make_shared<T>();
}

// Gives ShownBy a form with one exact signature for each T, which a table can name as its view.
template <class T>
std::string Shown(T& value) {
  return ShownBy(value);
}

// Messages and values

std::vector<Operation> MessageRefusals() {
  using Notification = BACnetUnconfirmedEventNotificationRequest;
  using Ack = BACnetReadRangeACK;
  using IAm = std::optional<BACnetIAmRequest>;
  using Key = std::optional<BACnetStackCOVMultipleContextKey>;
  // Types with a setter to refuse start as default messages. Where the constructor is what
  // refuses, the table holds an optional, so that emplace runs the constructor inside the call and
  // not in the factory.
  std::vector<Operation> operations = Refusing<Notification>({
      {"an event notification's initiating device beyond the instances", Made<Notification>,
       [](Notification& request) -> int64_t { return request.SetInitiatingDeviceIdentifier(kBeyondInstances); },
       Shown<Notification>},
      {"an event notification's event object beyond the instances", Made<Notification>,
       [](Notification& request) -> int64_t {
         // The largest instance that 22 bits hold is 4,194,303, so 5,000,000 cannot be encoded in
         // an object identifier.
         return request.SetEventObjectIdentifier(ObjectType::analogInput, kBeyondInstances);
       },
       Shown<Notification>},
      {"an event notification's time stamp that is none of its choices", Made<Notification>,
       [](Notification& request) -> int64_t { return request.SetTimestamp(BACnetTimeStamp()); }, Shown<Notification>},
  });
  Append(operations,
         Refusing<Ack>({
             {"a ReadRange-ACK's item count that is not that of its items", Made<Ack>,
              [](Ack& ack) -> int64_t { return ack.SetItemCount(3); }, Shown<Ack>},
             {"a ReadRange-ACK's first sequence number with no items", Made<Ack>,
              [](Ack& ack) -> int64_t { return ack.SetFirstSequenceNumber(1); }, Shown<Ack>},
             {"a ReadRange-ACK's wide first sequence number with no items", Made<Ack>,
              [](Ack& ack) -> int64_t { return ack.SetFirstSequenceNumber64(uint64_t{1} << 40); }, Shown<Ack>},
             {"a ReadRange-ACK for an object beyond the instances", Made<Ack>,
              [](Ack& ack) -> int64_t {
                // The object is at fault here, not the range: the property is one that a Trend Log
                // has, and the array index is left out.
                return ack.SetReadRangeAck(ObjectType::trendLog, kBeyondInstances, logBuffer, std::nullopt);
              },
              Shown<Ack>},
         }));
  Append(operations, Refusing<IAm>({
                         {"an I-Am made for a device beyond the instances", Made<IAm>,
                          [](IAm& iAm) -> int64_t {
                            // A constructor returns nothing, so the message's own validity serves
                            // as the answer. The segmentation, 3, is the last of the standard's
                            // values, which leaves the instance as the reason for the refusal.
                            iAm.emplace(kBeyondInstances, 480, Segmentation{3}, 260);
                            return iAm->IsValid();
                          },
                          Shown<IAm>},
                         {"an I-Am set with a segmentation and a vendor beyond their ranges", Made<IAm>,
                          [](IAm& iAm) -> int64_t {
                            iAm.emplace();
                            // Two refusals in one number: the first answer counts 2 and the second
                            // 1. Both refused give 0, and a 2 or a 1 tells which of them was let
                            // through. The vendor, 70000, is more than the 65535 that 16 bits
                            // hold.
                            return iAm->SetIAmRequest(7, 480, Segmentation{9}, 260) * 2 +
                                   iAm->SetIAmRequest(7, 480, {}, 70000);
                          },
                          Shown<IAm>},
                     }));
  Append(operations, Refusing<Key>({
                         {"the key of a COV-multiple subscriber that has no address", Made<Key>,
                          [](Key& key) -> int64_t {
                            // The subscriber is value-initialised and so brings no address. The
                            // length of the key's address is the whole answer, and this entry
                            // needs no view.
                            key.emplace(CovSubscriber{});
                            return static_cast<int64_t>(key->mac.size());
                          }},
                     }));
  return operations;
}

// Sweep is given the function and not its result, so the table and its expected runs are made when
// Sweep calls it.
TEST_F(DatabaseLinesSweep, MessagesAndValuesRefused) { Sweep(MessageRefusals); }

// Event reporting

// A device with Analog Input 1, and an event-reporting state whose FAULT_OUT_OF_RANGE algorithm has no limits yet, or
// REAL limits that a host that takes no REAL cannot be told.
struct Reporting {
  // Declared first and so destroyed last, after the event-reporting state and the limit.
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  BACnetStackAlarmAndEventObject state;
  BACnetAbstractSyntaxType limit{TryMake<BACnetPrimitiveREAL>(10.0f)};

  // Puts together the references that a write needs: the device, the host's callbacks and the
  // Analog Input that MakeReporting added.
  ObjectContext Context() { return {host->Device(), host->callbacks, kInput}; }
};

std::shared_ptr<Reporting> MakeReporting(bool hasLimits) {
  auto reporting = std::make_shared<Reporting>();
  BACnetDBDevice& device = reporting->host->AddIpDevice();
  EXPECT_TRUE(device.AddObject(kInput));
  auto algorithm = std::make_unique<BACnetOutOfRangeFaultAlgorithm>();
  // The flag chooses the reason for the refusal. Without limits the algorithm has nothing to
  // change. With 0 to 100 in place, a new high limit of 10 still lies above the low one, and the
  // refusal is left to the host.
  if (hasLimits) {
    BACnetFaultParameterFaultOutOfRange limits;
    limits.minNormalValue.SetReal(0.0f);
    limits.maxNormalValue.SetReal(100.0f);
    EXPECT_TRUE(limits.UpdateValidity());
    EXPECT_TRUE(algorithm->ApplyFaultParameters(limits));
  }
  // Ownership passes to the state here, so the limits have to be applied before this line; the
  // local pointer is empty afterwards.
  EXPECT_TRUE(reporting->state.SetFaultAlgorithmAndTakeControl(std::move(algorithm)));
  RunInHost(reporting->host->callbacks);
  return reporting;
}

// The write's outcome and the error it records.
int64_t WriteLimit(Reporting& reporting) {
  // Packs two results into one number: the thousands tell served, failed or neither, and the rest
  // is the error's code. A failed write with code 9 gives 2009, so a change of either part shows
  // for codes below 1000.
  BACnetStackErrorContainer error;
  const PropertyResult result =
      reporting.state.WriteGenerated(reporting.Context(), {faultHighLimit, {}, reporting.limit, error});
  return (result.IsServed() ? 1000 : result.IsFailed() ? 2000 : 3000) + error.GetCode();
}

// Relies on MakeReporting having installed an algorithm, since the pointer is not tested. A
// refused write that disturbed the algorithm's verdict would show here.
std::string ReliabilityOf(Reporting& reporting) {
  return std::to_string(static_cast<unsigned>(reporting.state.GetFaultAlgorithm()->GetReliability()));
}

std::vector<Operation> ReportingRefusals() {
  // Wraps the pointer in a type that can be default-constructed, which is what Made needs to build
  // it.
  struct Fault {
    std::unique_ptr<BACnetFaultAlgorithm> algorithm = std::make_unique<BACnetFaultAlgorithm>();
  };
  std::vector<Operation> operations = Refusing<Reporting>({
      {"a fault limit written where the algorithm has no limits yet", [] { return MakeReporting(false); }, WriteLimit,
       ReliabilityOf},
      {"a fault limit written that the host cannot be told", [] { return MakeReporting(true); }, WriteLimit,
       ReliabilityOf},
  });
  Append(operations,
         Refusing<Fault>({
             {"fault parameters of another type given to an algorithm of none", Made<Fault>,
              [](Fault& fault) -> int64_t {
                // The parameters are of the out-of-range type while the algorithm is a plain base
                // one. The view prints the algorithm's type, so one that took on the parameters'
                // type would be noticed.
                return fault.algorithm->ApplyFaultParameters(BACnetFaultParameterFaultOutOfRange());
              },
              [](Fault& fault) { return std::to_string(static_cast<unsigned>(fault.algorithm->GetFaultType())); }},
         }));
  return operations;
}

TEST_F(DatabaseLinesSweep, EventReportingRefused) { Sweep(ReportingRefusals); }

// The interface, the ports and the data links

std::shared_ptr<FakeHost> MakeDevice() {
  auto host = std::make_shared<FakeHost>();
  host->AddIpDevice();
  RunInHost(host->callbacks);
  return host;
}

// A device whose MS/TP port has a new Max_Info_Frames waiting, for a host that takes no Unsigned.
std::shared_ptr<FakeHost> MakePendingPort() {
  auto host = std::make_shared<FakeHost>();
  BACnetDBDevice& device = host->AddIpDevice();
  host->AcceptWrites();
  // Accepts any arguments and answers true, so that reinitialising the device is not what stands
  // in the way of the changes.
  host->callbacks.CallbackReinitializeDevice = [](auto&&...) { return true; };
  const NetworkPortParameters parameters{.networkNumber = 7, .networkNumberQuality = NetworkNumberQuality::learned};
  EXPECT_TRUE(host->stack.GetDatabase().AddNetworkPortObject(FakeHost::kDevice, kMstpPort.GetInstance(),
                                                             NetworkType::mstp, parameters));
  host->Serve(kMstpPort, maxInfoFrames, 1u);
  // The property is enabled and writable before the write below, which has to be accepted for a
  // change to be pending at all.
  device.SetPropertyEnabled(kMstpPort, maxInfoFrames, true);
  device.SetPropertyWritable(kMstpPort, maxInfoFrames, true);
  EXPECT_EQ(host->Write(kMstpPort, maxInfoFrames, "21 02"), "ok");
  // Taken away only after the write was accepted. Activation then finds no callback for an
  // Unsigned, which is the refusal wanted.
  host->callbacks.CallbackSetPropertyUInt = nullptr;
  RunInHost(host->callbacks);
  return host;
}

// A device that routes between BACnet/IP ports 1 and 2 on networks 10 and 11, each bound to its link, whose port 2 has
// moved to network 12 since.
std::shared_ptr<FakeHost> MakeMovedRouterPort() {
  auto host = std::make_shared<FakeHost>();
  host->AddDevice();
  host->AddIpPort(FakeHost::kIpPort, 10);
  host->AddIpPort(2, 11, "C0 A8 02 0A BA C0");
  BACnetPhysicalRouter& router = host->stack.GetNetworkLayer().GetPhysicalRouter();
  // The router's ports carry the same network numbers as the Network Ports above, 10 and 11, so
  // that each can be matched to its link.
  EXPECT_TRUE(router.AddPort(1, 10, DataLinkType::ipv4));
  EXPECT_TRUE(router.AddPort(2, 11, DataLinkType::ipv4));
  router.SetRoutingEnabled(true);
  // Lets the device settle with its first numbers, then drops what it sent. The move to 12 has to
  // come after this, so that the links were bound beforehand.
  host->Run();
  host->TakeSent();
  auto* port = host->Device().FindState<BACnetStackNetworkPortBase>(2);
  // The Network Port now says 12 while the router's port 2 was added with 11. That disagreement is
  // what the rebinding meets.
  EXPECT_TRUE(port && port->SetNetworkNumber(12));
  RunInHost(host->callbacks);
  return host;
}

// One number for each IPv4 link in index order, with 0 for a link that has no router port. Links
// bound to 1 and 2 give "1 2 ", and with the second unbound it is "1 0 ".
std::string RouterPortsOf(FakeHost& host) {
  const BACnetDataLinkLayer& links = host.stack.GetDataLinkLayer();
  std::string shown;
  for (size_t index = 0; index < links.GetIpv4DataLinkCount(); ++index) {
    shown += std::to_string(links.GetIpv4DataLink(index)->GetRouterPort().value_or(0)) + " ";
  }
  return shown;
}

// A data link layer whose two BACnet/SC links serve Network Ports 1 and 2.
std::shared_ptr<BACnetDataLinkLayer> MakeClaimedLinks() {
  auto links = std::make_shared<BACnetDataLinkLayer>();
  // Both claims must succeed, or the claim for port 3 in the table would find a link to spare and
  // not be refused.
  for (const uint32_t port : {1u, 2u}) EXPECT_TRUE(links->ClaimSCDataLinkForNetworkPort({FakeHost::kDevice, port}));
  return links;
}

std::vector<Operation> InterfaceRefusals() {
  using Links = BACnetDataLinkLayer;
  std::vector<Operation> operations = Refusing<FakeHost>({
      {"a service enabled that does not exist", MakeDevice,
       [](FakeHost& host) -> int64_t {
         // The cast makes a value outside the enumeration's named services, as a host passing a
         // plain number could.
         return host.stack.SetServiceEnabled(FakeHost::kDevice, static_cast<ServicesSupported>(200), true);
       }},
      {"a service enabled that the stack does not execute", MakeDevice,
       [](FakeHost& host) -> int64_t {
         return host.stack.SetServiceEnabled(FakeHost::kDevice, ServicesSupported::vtOpen, true);
       },
       [](FakeHost& host) {
         // Printed as 0 or 1, so a service switched on in spite of the refusal would differ from
         // the expected run.
         return std::to_string(host.Device().IsConfirmedServiceSupported(ConfirmedService::vtOpen));
       }},
      {"a command in progress for a Network Port that does not exist", MakeDevice,
       [](FakeHost& host) -> int64_t {
         return host.stack.SetNetworkPortCommandInProgress(FakeHost::kDevice, 99, NetworkPortCommand::restartPort);
       }},
      {"pending changes for a host that cannot be told them", MakePendingPort,
       [](FakeHost& host) -> int64_t {
         return host.stack.ActivateNetworkPortPendingChanges(FakeHost::kDevice, kMstpPort.GetInstance());
       },
       [](FakeHost& host) { return host.Read(kMstpPort, maxInfoFrames); }},
      {"the router ports bound again where one no longer leads to its link", MakeMovedRouterPort,
       [](FakeHost& host) -> int64_t {
         // The rebinding's outcome is not taken, so the answer is a constant 0 and the comparison
         // rests on the bindings that RouterPortsOf prints.
         host.stack.GetDataLinkLayer().RebindRouterPorts();
         return 0;
       },
       RouterPortsOf},
  });
  Append(operations, Refusing<Links>({
                         {"a third BACnet/SC data link claimed", MakeClaimedLinks,
                          [](Links& links) -> int64_t {
                            // Reduces the pointer to 1 or 0, since addresses differ between runs.
                            // The count shows whether the refused claim changed the number of
                            // links.
                            return links.ClaimSCDataLinkForNetworkPort({FakeHost::kDevice, 3}) != nullptr;
                          },
                          [](Links& links) { return std::to_string(links.GetSCDataLinkCount()); }},
                     }));
  return operations;
}

TEST_F(DatabaseLinesSweep, InterfacePortsAndLinksRefused) { Sweep(InterfaceRefusals); }

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep

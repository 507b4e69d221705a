// The ways into the objects and the client procedures that no other sweep takes: a Value_Source named by the writer
// that commanded the object, the pending changes of a port taken back through its base, and the certificate
// procedures whose requests time out or are answered, which the host must hear end however memory runs out. Each runs
// once whole and once with each of its allocations failing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/application/client/BACnetStackRemoteFileProcedures.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/objects/BACnetStackCommandHistory.h"
#include "stack/objects/ObjectStateRegistry.h"
#include "stack/objects/access/BACnetStackAccessDoor.h"
#include "stack/objects/access/BACnetStackAccessPoint.h"
#include "stack/objects/groups/BACnetStackChannel.h"
#include "stack/objects/life_safety/BACnetStackLifeSafetyObject.h"
#include "stack/objects/logs/BACnetStackTrendLog.h"
#include "stack/objects/ports/BACnetStackNetworkPortMSTP.h"
#include "stack/objects/ports/BACnetStackNetworkPortSC.h"
#include "stack/objects/scheduling/BACnetStackSchedule.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/HostInSweep.h"
#include "stack/oom/ObjectsInSweep.h"
#include "stack/oom/RouterInSweep.h"
#include "stack/oom/Sweep.h"
#include "stack/types/addressing/BACnetAddressBinding.h"
#include "stack/types/time/BACnetDateRange.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

class ObjectsDoorsSweep : public OutOfMemory {};

// A Value_Source that names another device's address, as the peer writes it.
std::string ValueSourceHex() {
  const FailingAllocator::Pause pause;
  BACnetValueSource source;
  source.SetAddress({7, Hex("C0 A8 01 07 BA C0")});
  return ToHex(EncodingOf(source));
}

// The peer commands the object with `command` (a property and its value at priority 6), then names another source for
// it in Value_Source, which is not writable in itself: only the commander may name it (clause 19.5.1.3).
struct Commanded {
  ObjectType type;
  PropertyId property;
  std::string_view value;
};

const Commanded kCommanded[] = {
    {ObjectType::accessDoor, PropertyId::presentValue, "91 01"},
    {ObjectType::lifeSafetyPoint, PropertyId::mode, "91 01"},
};

// A peer's write, which the device answers. What a peer reads of the object afterwards, and the answer, are those of
// the whole run; or the object reads as before and the write is not acknowledged (it is refused, or the frame that
// memory kept from being decoded is dropped); or the write is made and its acknowledgement, which memory kept from
// going out, is lost. The peer sends an unanswered request again. A Simple-ACK for a write that was not made is a
// fault, and so is a refusal of one that was.
Operation AnsweredWrite(std::string name, BACnetObjectIdentifier object,
                        std::function<std::shared_ptr<FakeHost>()> make, FakeHost::Frame write) {
  struct Shown {
    std::string object;
    std::string answer;
  };
  auto whole = std::make_shared<std::optional<Shown>>();
  return {std::move(name), [=] {
            std::shared_ptr<FakeHost> host;
            auto before = std::make_shared<std::string>();
            {
              const FailingAllocator::Pause pause;
              host = make();
              *before = ReadAllOf(*host, object);
            }
            auto answer = std::make_shared<std::string>();
            return Trial{[=] {
                           {
                             const FailingAllocator::Pause pause;
                             host->Queue(write);
                           }
                           host->Run();
                           const FailingAllocator::Pause pause;
                           *answer = host->TakeApdus();
                         },
                         [=]() -> std::string {
                           const FailingAllocator::Pause pause;
                           const Shown after{ReadAllOf(*host, object), *answer};
                           if (!whole->has_value()) *whole = after;
                           const Shown& expected = **whole;
                           if (after.object == expected.object && after.answer == expected.answer) return "";
                           if (after.object == *before && !after.answer.starts_with("20")) return "";
                           if (after.object == expected.object && after.answer.empty()) return "";
                           return "answered [" + after.answer + "] where the whole run answers [" + expected.answer +
                                  "], and the object reads " +
                                  (after.object == *before           ? "as before"
                                   : after.object == expected.object ? "as the whole write left it"
                                                                     : "as neither");
                         }};
          }};
}

TEST_F(ObjectsDoorsSweep, ValueSourcesNamedByTheirCommanders) {
  Sweep([] {
    const std::string source = ValueSourceHex();
    std::vector<Operation> operations;
    for (const Commanded& commanded : kCommanded) {
      const BACnetObjectIdentifier object(commanded.type, kInstance);
      const auto make = [=] {
        std::shared_ptr<FakeHost> host = MakeDeviceWith(StateRowOf(commanded.type));
        host->Device().SetPropertyWritable(object, PropertyId::valueSource, false);
        if (auto* point = dynamic_cast<BACnetStackLifeSafetyObject*>(host->Device().FindState(object))) {
          point->SetAcceptedModes({LifeSafetyMode{0}, LifeSafetyMode{1}});
        }
        EXPECT_EQ(host->Write(object, commanded.property, commanded.value, 6), "ok");
        host->TakeSent();
        return host;
      };
      {
        // The write that the sweep fails is one that the object takes.
        const FailingAllocator::Pause pause;
        EXPECT_EQ(make()->Write(object, PropertyId::valueSource, source, 6), "ok")
            << "object type " << static_cast<unsigned>(commanded.type);
      }
      const FakeHost::Frame write =
          FromAPeer(static_cast<uint8_t>(ConfirmedService::writeProperty),
                    PropertyReferenceHex(object, PropertyId::valueSource) + " 3E " + source + " 3F 49 06", 2);
      operations.push_back(AnsweredWrite(
          "object type " + std::to_string(static_cast<unsigned>(commanded.type)) + ", its Value_Source named", object,
          make, write));
    }
    return operations;
  });
}

// What a port shows of its pending changes, its own and its base's.
std::string LookAtPending(const BACnetStackNetworkPortSC& port) {
  const std::optional<uint16_t>& number = port.GetPending().networkNumber;
  return std::string(port.HasPendingChanges() ? "pending " : "none ") + (number ? std::to_string(*number) : "-");
}

TEST_F(ObjectsDoorsSweep, PendingChangesTakenBackThroughTheBase) {
  Sweep([] {
    return std::vector<Operation>{Judged<BACnetStackNetworkPortSC>(
        "a BACnet/SC port's pending changes and network number taken back",
        [] {
          auto port = std::make_shared<BACnetStackNetworkPortSC>(NetworkPortParameters{});
          EXPECT_TRUE(
              port->SetSCPrimaryHubUri("wss://primary.example:4443/primary-hub-with-a-path-beyond-the-small-string"));
          port->BeginPendingChanges();
          port->SetSCFailoverHubUri(
              "wss://failover.example:4443/failover-hub-with-a-long-path-beyond-the-small-string");
          port->SetPendingNetworkNumber(9);
          return port;
        },
        [](BACnetStackNetworkPortSC& port) { static_cast<BACnetStackNetworkPortBase&>(port).DiscardPendingChanges(); },
        LookAtPending)};
  });
}

// A certificate procedure with the peer's BACnet/SC port 2, whose Files are 1 (operational), 3 and 4 (issuers): the
// peer answers each request in turn ("ii" the invoke ID of the request answered) or lets it time out ("+N" seconds
// pass). Whatever memory refused, the host must hear the procedure end once, when it was started: at once, or as the
// ticks that follow go on with every allocation succeeding. A procedure that completed must have told each of its
// steps, as the whole run did.
struct Procedure {
  std::string name;
  RemoteFileProcedureKind kind;
  std::vector<std::string> answers;
};

struct Heard {
  bool started = false;
  std::vector<RemoteFileProcedureEvent> events;

  size_t Ends() const {
    return std::ranges::count_if(
        events, [](const auto& event) { return event.result != RemoteFileProcedureEvent::Result::stepDone; });
  }
  std::string Told() const {
    std::string told;
    for (const RemoteFileProcedureEvent& event : events) {
      told += std::to_string(static_cast<unsigned>(event.state)) + "/" +
              std::to_string(static_cast<unsigned>(event.result)) + " ";
    }
    return told;
  }
};

// Answers the last confirmed request that the device sent.
void Answer(FakeHost& host, const std::string& answer) {
  {
    const FailingAllocator::Pause pause;
    // The last confirmed request sent: | BVLC 4 | NPDU 01 04 | type | sizes | invoke ID |
    const auto request = std::ranges::find_if(host.sent.rbegin(), host.sent.rend(), [](const auto& sent) {
      return sent.octets.size() > 8 && sent.octets[6] >> 4 == 0;
    });
    if (request == host.sent.rend()) return;
    char id[3];
    std::snprintf(id, sizeof id, "%02X", request->octets[8]);
    std::string apdu = answer;
    apdu.replace(apdu.find("ii"), 2, id);
    host.TakeSent();
    QueueIp(host, "01 00 " + apdu);
  }
  host.Run();
}

Operation Conducted(const Procedure& procedure) {
  auto whole = std::make_shared<std::optional<std::string>>();
  return {procedure.name, [procedure, whole] {
            auto host = std::make_shared<FakeHost>();
            auto heard = std::make_shared<Heard>();
            auto order = std::make_shared<RemoteFileProcedureOrder>();
            {
              const FailingAllocator::Pause pause;
              host->AddIpDevice();
              host->callbacks.HookRemoteFileProcedureResult = [heard](const RemoteFileProcedureEvent& event) {
                const FailingAllocator::Pause held;
                heard->events.push_back(event);
              };
              host->Run();
              host->TakeSent();
              order->kind = procedure.kind;
              order->connectionString = Hex(FakeHost::kPeerIpAddress);
              order->networkPortInstance = FakeHost::kIpPort;
              order->remoteNetworkPort = 2;
              order->certificateToKeep = Hex("AA BB");
              order->certificateToWrite = Hex("CC");
            }
            RunInHost(host->callbacks);
            return Trial{
                [host, heard, order, procedure] {
                  std::optional<RemoteFileProcedureOrder> given;
                  {
                    const FailingAllocator::Pause pause;
                    given = *order;
                  }
                  heard->started = host->stack.GetRemoteFileProcedures().Start(std::move(*given)) != 0;
                  if (!heard->started) return;
                  host->Run();
                  for (const std::string& answer : procedure.answers) {
                    if (answer.starts_with('+')) {
                      host->Advance(std::strtoull(answer.c_str() + 1, nullptr, 10));
                    } else {
                      Answer(*host, answer);
                    }
                  }
                },
                [host, heard, whole]() -> std::string {
                  const FailingAllocator::Pause pause;
                  if (!heard->started)
                    return heard->events.empty() ? "" : "a procedure never started told " + heard->Told();
                  // What failed may end the procedure later: a request left without answer times out.
                  for (int minute = 0; minute < 10 && heard->Ends() == 0; ++minute) host->Advance(60);
                  const std::string told = heard->Told();
                  if (!whole->has_value()) *whole = told;
                  if (heard->Ends() != 1) {
                    return "the host heard the procedure end " + std::to_string(heard->Ends()) + " times: " + told;
                  }
                  const bool completed = heard->events.back().result == RemoteFileProcedureEvent::Result::completed;
                  if (completed && told != **whole) return "it completed, telling " + told;
                  return std::string();
                }};
          }};
}

TEST_F(ObjectsDoorsSweep, CertificateProceduresThatTheHostHearsEnd) {
  const std::string port = "0C 0C 0E 00 00 02 ";
  const std::vector<std::string> references = {"30 ii " + port + "1A 01 FF 3E C4 02 80 00 03 C4 02 80 00 04 3F",
                                               "30 ii " + port + "1B 40 00 02 3E C4 02 80 00 01 3F",
                                               "30 ii 06 11 0E 31 00 62 AA BB 0F"};
  using Kind = RemoteFileProcedureKind;
  std::vector<std::string> removal = references;
  removal.insert(removal.end(), {"20 ii 0F", "20 ii 14"});
  const Procedure procedures[] = {
      {"a removal of an issuer", Kind::removeIssuer, removal},
      {"a renewal whose peer does not answer", Kind::renewOperationalCertificate, {"+10", "+10", "+10", "+10"}},
  };
  Sweep([&] {
    std::vector<Operation> operations;
    for (const Procedure& procedure : procedures) operations.push_back(Conducted(procedure));
    return operations;
  });
}

// Ways in that read or set what their object holds in place. They allocate nothing: the run asks for no memory, and
// the sweep's record shows no allocation with them on its stack.
TEST_F(ObjectsDoorsSweep, WaysInThatTakeNoMemory) {
  Sweep([] {
    return std::vector<Operation>{
        {"reads and settings held in place", [] {
           auto host = MakeDeviceWith(StateRowOf(ObjectType::schedule));
           auto mstp = std::make_shared<BACnetStackNetworkPortMSTP>(NetworkPortParameters{});
           auto history = std::make_shared<BACnetStackCommandHistory>();
           auto log = std::make_shared<BACnetStackTrendLog>(10u);
           auto point = std::make_shared<BACnetStackAccessPoint>();
           const auto binding = std::make_shared<BACnetAddressBinding>(10, 0, Hex("0A"));
           const auto period = std::make_shared<BACnetDateRange>(BACnetPrimitiveDATE(124, 5, 1, 3),
                                                                 BACnetPrimitiveDATE(124, 12, 31, 2));
           auto registry = std::make_shared<ObjectStateRegistry>();
           registry->Insert({ObjectType::schedule, kInstance}, std::make_unique<BACnetStackSchedule>());
           auto asked = std::make_shared<size_t>(0);
           return Trial{
               [=] {
                 const size_t before = FailingAllocator::GetCount();
                 BACnetDBDevice& device = host->Device();
                 auto* schedule = device.FindState<BACnetStackSchedule>(kInstance);
                 if (schedule) schedule->SetEffectivePeriod(*period);
                 for (auto entry : registry->All()) entry.object.GetInstance();
                 for (auto entry : device.GetStates<BACnetStackSchedule>()) entry.object.GetInstance();
                 mstp->IsValidSubordinateBinding(*binding);
                 mstp->HasPendingChanges();
                 mstp->DiscardPendingChanges();
                 history->GetValueSource(8);
                 history->GetCommandTime(8);
                 history->GetLastCommandTime(16);
                 log->SetLogInterval(6000);
                 log->SetLoggingType(LoggingType::cov);
                 point->StartRecording();
                 BACnetStackChannel::ReferenceLocality({}, FakeHost::kDevice);
                 *asked = FailingAllocator::GetCount() - before;
               },
               [=] { return *asked == 0 ? std::string() : "asked for memory " + std::to_string(*asked) + " times"; }};
         }}};
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep

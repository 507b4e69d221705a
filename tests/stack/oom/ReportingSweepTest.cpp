// Event reporting, COV and the APDUs, each run once with each of its allocations failing in turn (or a share of them,
// chosen by the seed that the run prints): an event algorithm of each type, as an object's intrinsic reporting and an
// Event Enrollment drive it through its transitions, with its Notification Class telling a recipient; a fault
// algorithm of each type that a peer writes to an Event Enrollment; subscriptions for COV, their notifications and
// their end; the lists of a Notification Class and a Notification Forwarder; and each APDU made by its constructor
// and setters, encoded into too little room and decoded from each of its beginnings. No exception may leave the
// stack, a value that says it is valid encodes what it does when nothing fails, and the first line that a failure
// writes is the convention's "Out of memory" or its owner's own words.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/apdu/Pdus.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/HostInSweep.h"
#include "stack/oom/Samples.h"
#include "stack/oom/Sweep.h"
#include "stack/reporting/ReportingFixture.h"
#include "stack/reporting/events/EventAlgorithmInputs.h"
#include "stack/reporting/faults/BACnetExtendedFaultAlgorithm.h"
#include "stack/reporting/notification/BACnetStackNotificationForwarder.h"
#include "stack/services/discovery/BACnetWhoIsRequest.h"
#include "stack/services/errors/BACnetErrorBase.h"
#include "stack/services/properties/BACnetReadPropertyACK.h"
#include "stack/services/properties/BACnetReadPropertyRequest.h"
#include "stack/types/control/BACnetShedLevel.h"
#include "stack/types/events/notification/BACnetNotificationParameters.h"
#include "stack/types/time/BACnetDateTime.h"
#include "support/FakeHost.h"
#include "support/Hex.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

using Octets8 = std::vector<uint8_t>;

// Adds nothing to OutOfMemory but a suite name, so that the five tests below can be picked out
// together with a filter.
class OutOfMemoryOfReporting : public OutOfMemory {};

// A confirmed request from the peer, as a whole BACnet/IP frame.
FakeHost::Frame FromThePeer(std::string_view apdu) {
  // The PDU type is the high nibble of the first octet: "00 05 ..." gives 0, a Confirmed-Request,
  // while "10 03 ..." gives 1. It settles the NPCI control octet below. An empty apdu has no first
  // octet to read, so a caller must pass at least one.
  const bool confirmed = (Hex(apdu).front() >> 4) == 0;
  // Six octets of header: 81 0A and two octets of length for BACnet/IP, then NPDU version 01 and
  // its control octet. 04 says that a reply is expected, 00 that none is.
  Octets8 octets = Hex(confirmed ? "81 0A 00 00 01 04" : "81 0A 00 00 01 00");
  const Octets8 rest = Hex(apdu);
  octets.insert(octets.end(), rest.begin(), rest.end());
  // The length counts the whole frame with its header, so it can be filled in only once the APDU
  // is appended. An APDU of 11 octets makes a frame of 17, which is written as 00 11.
  octets[2] = static_cast<uint8_t>(octets.size() >> 8);
  octets[3] = static_cast<uint8_t>(octets.size());
  return {.octets = std::move(octets),
          .peer = Hex(FakeHost::kPeerIpAddress),
          .localEndpoint = Hex(FakeHost::kOwnIpAddress)};
}

// The identifier as its four octets of content, most significant first and without a tag; the
// APDUs below put their own tag, such as 0C, before it. With the type in the upper 10 bits and the
// instance in the lower 22, Event Enrollment 2 is 9 << 22 | 2, or 02 40 00 02.
std::string IdHex(BACnetObjectIdentifier object) {
  const uint32_t raw = object.GetRaw();
  return ToHex(Octets8{static_cast<uint8_t>(raw >> 24), static_cast<uint8_t>(raw >> 16), static_cast<uint8_t>(raw >> 8),
                       static_cast<uint8_t>(raw)});
}

// Event reporting

constexpr BACnetObjectIdentifier kInput{ObjectType::analogInput, 1};
constexpr BACnetObjectIdentifier kEnrollment{ObjectType::eventEnrollment, 2};
constexpr BACnetObjectIdentifier kClassObject{ObjectType::notificationClass, 5};
// Always, to the peer, confirmed, of every transition.
constexpr std::string_view kRecipientList =
    "82 01 FE B4 00 00 00 00 B4 17 3B 3B 63 1E 21 00 65 06 C0 A8 01 05 BA C0 1F 21 01 11 82 05 E0 "
    "82 01 FE B4 00 00 00 00 B4 17 3B 3B 63 0C 02 00 00 07 21 02 10 82 05 E0";

// A device whose Analog Input 1 reports to Notification Class 5, which tells the peer and Device 7; the clock stands
// at Wednesday 2024-05-01 12:00:00.
struct ReportingScene {
  // The scene holds a share of the host, and the closures of a trial hold the scene. The two
  // pointers after it are borrowed from what the host's stack made, so they may be used only while
  // this share or another one lives.
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  BACnetDBDevice* device = nullptr;
  // The state of the object under test, the input's or the enrollment's as the driver asks. It is
  // null until MakeReportingScene has chosen.
  BACnetStackAlarmAndEventObject* reporting = nullptr;

  // A property that a talk or a scene writes has to be listed here first, as enabling it and
  // making it writable are separate settings of the device. Calling it again for the same property
  // only repeats them.
  void Allow(BACnetObjectIdentifier object, std::initializer_list<PropertyId> properties) const {
    for (const PropertyId property : properties) {
      device->SetPropertyEnabled(object, property, true);
      device->SetPropertyWritable(object, property, true);
    }
  }
  // The object and the state have to belong together: the first opens the properties to the peer,
  // the second is what reports. The one list of properties serves inputs, enrollments and the
  // binary output alike.
  void Enable(BACnetObjectIdentifier object, BACnetStackAlarmAndEventObject& state) const {
    using enum PropertyId;
    Allow(object, {notificationClass, eventEnable, notifyType, ackedTransitions, eventTimeStamps, eventDetectionEnable,
                   eventAlgorithmInhibit, reliabilityEvaluationInhibit, eventMessageTexts, eventMessageTextsConfig,
                   timeDelay, timeDelayNormal, limitEnable, highLimit, lowLimit, deadband});
    // 5 is the instance of kClassObject, which MakeReportingScene creates. If the two numbers
    // part, the transitions name a class that has no recipients here.
    state.SetNotificationClass(5);
    state.SetEventEnable(kAllTransitions);
    state.SetEventDetectionEnable(true);
  }
};

// What drives the algorithm: the input's own intrinsic reporting, or an Event Enrollment that monitors its value.
enum class Driver { intrinsic, enrollment };

// Builds the device, its Notification Class and the input, then the object that reports, and hands
// back a scene at rest. The algorithm may be null and faultParameters empty, and each then leaves
// out its step. It takes the algorithm over, so every run of an operation needs a new one.
ReportingScene MakeReportingScene(Driver driver, std::unique_ptr<BACnetEventAlgorithm> algorithm,
                                  std::string_view faultParameters) {
  ReportingScene scene;
  // Keeps failures out of the building that follows, so that a run spends them on the transition
  // under test and not on its setting.
  const FailingAllocator::Pause pause;
  FakeHost& host = *scene.host;
  scene.device = &host.AddIpDevice();
  BACnetDBDevice& device = *scene.device;
  device.SetPropertyEnabled(FakeHost::kDeviceObject, PropertyId::localDate, true);
  device.SetPropertyEnabled(FakeHost::kDeviceObject, PropertyId::localTime, true);
  // A BACnet Date counts its year from 1900, so 124 is 2024, and 255 leaves the day of the week
  // unspecified. The time stamp within kAcknowledgement repeats this date and the time below, and
  // has to change with them.
  host.Serve(FakeHost::kDeviceObject, PropertyId::localDate, HostDate{124, 5, 1, 255});
  host.Serve(FakeHost::kDeviceObject, PropertyId::localTime, HostTime{12, 0, 0, 0});
  device.AddObjectWithState<BACnetStackNotificationClass>(5, 5, BACnetStackNotificationClass::Priorities{{63, 64, 192}},
                                                          TransitionFlags{{true, true, false}});
  scene.Allow(kClassObject, {PropertyId::recipientList});
  // The list goes in as encoded octets through a property write, which is why Allow comes first.
  // The result is checked because a class without recipients would leave the transitions with
  // nobody to tell, and the sweep would pass over the notifications.
  EXPECT_EQ(host.Write(kClassObject, PropertyId::recipientList, kRecipientList), "ok");
  device.AddObject(kInput);
  scene.Allow(kInput, {PropertyId::reliability, PropertyId::outOfService, PropertyId::statusFlags});
  // Reliability 0 is no-fault-detected. Together with an object in service and a value of 20.0, it
  // starts each scene in the normal state, from which the transitions below count.
  host.Serve(kInput, PropertyId::reliability, FakeHost::Enumerated{0});
  host.Serve(kInput, PropertyId::outOfService, false);
  host.Serve(kInput, PropertyId::presentValue, 20.0f);
  // Either way it is the input's Present_Value that moves the algorithm: directly, or through the
  // reference that the enrollment holds to it. That lets one table of transitions change the input
  // alone and serve both drivers.
  if (driver == Driver::intrinsic) {
    scene.reporting = device.AddAlarmAndEventObject(kInput);
    scene.Enable(kInput, *scene.reporting);
  } else {
    scene.reporting = device.AddObjectWithState<BACnetStackEventEnrollmentObject>(
        kEnrollment.GetInstance(), BACnetDeviceObjectPropertyReference{
                                       ObjectType::analogInput, 1, PropertyId::presentValue, {}, FakeHost::kDevice});
    scene.Allow(kEnrollment, {PropertyId::eventParameters, PropertyId::faultParameters, PropertyId::faultType,
                              PropertyId::objectPropertyReference, PropertyId::eventType});
    scene.Enable(kEnrollment, *scene.reporting);
  }
  // A null algorithm leaves the object with whatever it was created with. The operation on a
  // binary output uses this, since its input is only a bystander.
  if (algorithm) scene.reporting->SetEventAlgorithmAndTakeControl(std::move(algorithm));
  if (!faultParameters.empty()) {
    // The decoded choice does double duty: its fault type picks the class of algorithm to make,
    // and the same choice then gives that algorithm its limits. The reference to it points into
    // the local parameters, so both uses have to come before the end of this block.
    const auto parameters = Decoded<BACnetFaultParameter>(faultParameters);
    const BACnetFaultParameterBase& arm = *parameters.GetParameter();
    scene.reporting->SetFaultAlgorithmAndTakeControl(
        BACnetFaultAlgorithm::FaultAlgorithmFactoryByFaultType(arm.GetFaultType()));
    EXPECT_TRUE(scene.reporting->GetFaultAlgorithm()->ApplyFaultParameters(arm));
  }
  // Lets the stack finish what the setup started and throws away the frames it sent, so that a run
  // begins with nothing pending and nothing left to send.
  host.Run();
  host.TakeSent();
  RunInHost(host.callbacks);
  return scene;
}

// Frames from the peer, taken in by the device.
template <class Apdus>
void Hear(FakeHost& host, const Apdus& apdus) {
  {
    // The test's own strings and frames are made while nothing fails. That is why apdus is a
    // callable and not a list: a list would be allocated by the caller, outside this pause. The
    // braces end the pause before Run, so the stack's handling of the frames is swept.
    const FailingAllocator::Pause pause;
    for (const std::string& apdu : apdus()) host.Queue(FromThePeer(apdu));
  }
  host.Run();
}

// The host's new value, and the stack told of it.
void Change(FakeHost& host, PropertyId property, FakeHost::Value value) {
  {
    // Only the storing of the host's value is spared. Telling the stack of it, and everything that
    // follows from that in Run, happens with failures on.
    const FailingAllocator::Pause pause;
    host.Serve(kInput, property, std::move(value));
  }
  host.stack.UpdateValue(FakeHost::kDevice, kInput, property);
  host.Run();
}

// An OUT_OF_RANGE algorithm's event values: 80.1 above the limit of 1.0, with the deadband 80.0.
const BACnetNotificationParameters kOutOfRangeValues =
    Decoded<BACnetNotificationParameters>("5E 0C 42 A0 33 33 1A 04 80 2C 3F 80 00 00 3C 42 A0 00 00 5F");

// An interface without template parameters, by which a transition can reach the delay of any
// SweptAlgorithm with a dynamic_cast and without knowing its Base.
struct Delayed {
  virtual ~Delayed() = default;
  virtual void SetTimeDelay(int64_t seconds) = 0;
};

// An algorithm of the scripted kind for each base class that the stack gives a host, whose transitions carry event
// values: an OUT_OF_RANGE algorithm's own, any other's an empty arm of its type.
template <class Base>
class SweptAlgorithm : public ScriptedAlgorithm<Base>, public Delayed {
 public:
  // The member belongs to a base class that depends on Base, so it has to be named through this->
  // for the compiler to find it.
  void SetTimeDelay(int64_t seconds) override { this->timeDelay = seconds; }

 private:
  // The event values of a notification are a choice numbered by event type, so the type alone is
  // enough to make an empty one. The factory takes that number as an octet: a type from 256 up
  // would wrap, 256 becoming 0, so the types in AlgorithmRows have to stay below that.
  BACnetEventAlgorithm::EventValues CreateEventValues() const override {
    if (this->GetEventType() == EventType::outOfRange) return CloneOf(*kOutOfRangeValues.GetNotificationParameters());
    return BACnetNotificationParametersBase::BACnetNotificationParametersFactory(
        static_cast<uint8_t>(this->GetEventType()));
  }
};

// Makes a class out of an event type, to be given as Base where the algorithm has no class name of
// its own, as BACnetFloatingLimitEventAlgorithm has.
template <EventType kType>
struct OfType : EventAlgorithmOfType<kType> {};

// An EXTENDED algorithm is told apart by its vendor and by that vendor's own type number. Any
// fixed pair does here, as nothing below looks at 7 or 3.
struct Vendor : BACnetExtendedEventAlgorithm {
  uint32_t GetVendorId() const override { return 7; }
  uint32_t GetExtendedEventType() const override { return 3; }
};

// A factory and not an algorithm, because a scene takes its algorithm over and each run of an
// operation builds a new scene.
struct AlgorithmRow {
  std::string_view name;
  std::function<std::unique_ptr<BACnetEventAlgorithm>()> make;
};

// The lambda captures nothing, as the class to make is settled by the template argument. The name
// is kept as a view, so it has to be a literal or something else that outlives the rows.
template <class Base>
AlgorithmRow Algorithm(std::string_view name) {
  return {name, [] { return std::make_unique<SweptAlgorithm<Base>>(); }};
}

// Built at the first call and kept until the program ends, so the reference stays good.
// EventAlgorithms still copies each row into its closures.
const std::vector<AlgorithmRow>& AlgorithmRows() {
  static const std::vector<AlgorithmRow> rows = {
      Algorithm<OfType<EventType::changeOfBitstring>>("CHANGE_OF_BITSTRING"),
      Algorithm<OfType<EventType::changeOfState>>("CHANGE_OF_STATE"),
      Algorithm<OfType<EventType::changeOfValue>>("CHANGE_OF_VALUE"),
      Algorithm<BACnetCommandFailureEventAlgorithm>("COMMAND_FAILURE"),
      Algorithm<BACnetFloatingLimitEventAlgorithm>("FLOATING_LIMIT"),
      Algorithm<OfType<EventType::outOfRange>>("OUT_OF_RANGE"),
      Algorithm<BACnetChangeOfLifeSafetyEventAlgorithm>("CHANGE_OF_LIFE_SAFETY"),
      Algorithm<Vendor>("EXTENDED"),
      Algorithm<BACnetBufferReadyEventAlgorithm>("BUFFER_READY"),
      Algorithm<OfType<EventType::unsignedRange>>("UNSIGNED_RANGE"),
      Algorithm<BACnetAccessEventEventAlgorithm>("ACCESS_EVENT"),
      Algorithm<OfType<EventType::doubleOutOfRange>>("DOUBLE_OUT_OF_RANGE"),
      Algorithm<OfType<EventType::signedOutOfRange>>("SIGNED_OUT_OF_RANGE"),
      Algorithm<OfType<EventType::unsignedOutOfRange>>("UNSIGNED_OUT_OF_RANGE"),
      Algorithm<OfType<EventType::changeOfCharacterstring>>("CHANGE_OF_CHARACTERSTRING"),
      Algorithm<OfType<EventType::changeOfStatusFlags>>("CHANGE_OF_STATUS_FLAGS"),
      Algorithm<OfType<EventType::changeOfReliability>>("CHANGE_OF_RELIABILITY"),
      Algorithm<OfType<EventType::changeOfDiscreteValue>>("CHANGE_OF_DISCRETE_VALUE"),
      Algorithm<BACnetChangeOfTimerEventAlgorithm>("CHANGE_OF_TIMER"),
  };
  return rows;
}

// Its Event_Time_Stamps' to-offnormal stamp at noon, acknowledged by the peer.
constexpr std::string_view kAcknowledgement =
    " 29 03 3E 2E A4 7C 05 01 03 B4 0C 00 00 00 2F 3F 4C 00 61 62 63 5E 19 06 5F";
// A fault-out-of-range choice: 00 00 00 00 is 0.0, the least normal value, and 42 C8 00 00 is
// 100.0, the greatest. Under it 105.0 is a fault, while 60.0 and 20.0 are not.
constexpr std::string_view kZeroToHundred = "6E 0E 44 00 00 00 00 0F 1E 44 42 C8 00 00 1F 6F";

// One way through an algorithm's states: readied by `prepare` while every allocation succeeds, then `act`.
struct Transition {
  std::string_view what;
  // May be empty, where the transition starts from the normal state of a new scene; the test looks
  // before it calls. The second argument is the object that reports, the input or the enrollment.
  std::function<void(ReportingScene&, BACnetObjectIdentifier)> prepare;
  std::function<void(ReportingScene&, BACnetObjectIdentifier)> act;
  // Chooses whether the scene is built with the limits of kZeroToHundred. It has to be known
  // before prepare runs, as MakeReportingScene sets the fault algorithm up.
  bool withFaultAlgorithm = false;
};

// 60.0 is off-normal to the scripted algorithms and yet lies within the fault limits of 0 to 100,
// so it raises an alarm and not a fault. It has the signature of both steps of a Transition, and
// serves as the act of the first and the preparation of most others.
void Raise(ReportingScene& scene, BACnetObjectIdentifier) { Change(*scene.host, PropertyId::presentValue, 60.0f); }

// Where Raise stands as the preparation, the swept part starts in the off-normal state and what
// the alarm itself sent is already thrown away. Each row is run for every algorithm and for both
// drivers, so a step may rely only on what all those scenes share.
const Transition kTransitions[] = {
    {"to off-normal", {}, Raise},
    {"back to normal", Raise,
     [](ReportingScene& scene, BACnetObjectIdentifier) { Change(*scene.host, PropertyId::presentValue, 20.0f); }},
    {"to fault by the host's reliability and back",
     {},
     [](ReportingScene& scene, BACnetObjectIdentifier) {
       // Any reliability other than 0 is a fault. The value stays at 20.0 meanwhile, so with the
       // reliability back at 0 the object returns to normal and not to off-normal.
       Change(*scene.host, PropertyId::reliability, FakeHost::Enumerated{1});
       Change(*scene.host, PropertyId::reliability, FakeHost::Enumerated{0});
     }},
    {"to fault by its fault algorithm, to off-normal and back",
     {},
     [](ReportingScene& scene, BACnetObjectIdentifier) {
       // Three changes for three transitions: 105.0 passes the limit of 100.0 and is a fault, 60.0
       // is inside the limits but off-normal, and 20.0 is normal again.
       Change(*scene.host, PropertyId::presentValue, 105.0f);
       Change(*scene.host, PropertyId::presentValue, 60.0f);
       Change(*scene.host, PropertyId::presentValue, 20.0f);
     },
     /*withFaultAlgorithm=*/true},
    {"to off-normal after its time delay",
     [](ReportingScene& scene, BACnetObjectIdentifier) {
       // The delay has to be set before the value changes, so that the change only starts the
       // wait. With 5 seconds to wait, advancing by 6 in the act makes the transition fall due
       // while allocations fail. The cast is to a reference, so an algorithm that is not a
       // SweptAlgorithm would end in std::bad_cast.
       dynamic_cast<Delayed&>(*scene.reporting->GetEventAlgorithm()).SetTimeDelay(5);
       Change(*scene.host, PropertyId::presentValue, 60.0f);
     },
     [](ReportingScene& scene, BACnetObjectIdentifier) { scene.host->Advance(6); }},
    {"acknowledged by the peer", Raise,
     [](ReportingScene& scene, BACnetObjectIdentifier object) {
       // The acknowledgement names the alarm by its time stamp, so it fits only because Raise ran
       // with the clock at noon of the scene's date. Its octets A4 7C 05 01 03 and B4 0C 00 00 00
       // are that date and time.
       Hear(*scene.host, [&] {
         return std::vector<std::string>{"00 05 01 00 09 01 1C " + IdHex(object) + std::string(kAcknowledgement)};
       });
     }},
    {"its properties read", Raise,
     [](ReportingScene& scene, BACnetObjectIdentifier object) {
       // First a ReadPropertyMultiple of property 8, which is ALL, then a ReadProperty of property
       // 82 hex, Event_Time_Stamps, at array index 1. The two go by the list and by the element of
       // an array.
       Hear(*scene.host, [&] {
         return std::vector<std::string>{"00 05 02 0E 0C " + IdHex(object) + " 1E 09 08 1F",
                                         "00 05 03 0C 0C " + IdHex(object) + " 19 82 29 01"};
       });
     }},
    {"its detection switched off and on", Raise,
     [](ReportingScene& scene, BACnetObjectIdentifier object) {
       Hear(*scene.host, [&] {
         return std::vector<std::string>{"00 05 04 0F 0C " + IdHex(object) + " 1A 02 29 3E 10 3F",
                                         "00 05 05 0F 0C " + IdHex(object) + " 1A 02 29 3E 11 3F"};
       });
     }},
    {"renumbered, with its device", Raise,
     [](ReportingScene& scene, BACnetObjectIdentifier object) {
       // The class goes from 5 to 6, the reporting object up by 10, so that input 1 becomes 11 or
       // enrollment 2 becomes 12, and the device up by one, all while an alarm stands. Change and
       // the constants still use the old numbers, so nothing that relies on them may follow in
       // this step.
       scene.device->UpdateObjectIdentifier({ObjectType::notificationClass, 5}, {ObjectType::notificationClass, 6});
       scene.device->UpdateObjectIdentifier(object, {object.GetObjectType(), object.GetInstance() + 10});
       scene.host->stack.UpdateDeviceInstance(FakeHost::kDevice, FakeHost::kDevice + 1);
       scene.host->Run();
     }},
};

// The 19 algorithms, each with 2 drivers and 9 transitions, make 342 operations, and the binary
// output adds one. A row added to either table multiplies through, which is worth a thought for
// the time the sweep takes.
TEST_F(OutOfMemoryOfReporting, EventAlgorithms) {
  std::vector<Operation> operations;
  for (const AlgorithmRow& row : AlgorithmRows()) {
    for (const Driver driver : {Driver::intrinsic, Driver::enrollment}) {
      const BACnetObjectIdentifier object = driver == Driver::intrinsic ? kInput : kEnrollment;
      for (const Transition& transition : kTransitions) {
        std::string name = std::string(row.name) + (driver == Driver::intrinsic ? " of an input, " : " enrolled, ") +
                           std::string(transition.what);
        // The closure outlives the loops, so row and transition are captured as copies. It builds
        // a whole new scene whenever it is called, so that what one failure left behind cannot
        // reach the next run.
        operations.push_back({std::move(name), [row, driver, object, transition] {
                                auto scene = std::make_shared<ReportingScene>(MakeReportingScene(
                                    driver, row.make(), transition.withFaultAlgorithm ? kZeroToHundred : ""));
                                if (transition.prepare) {
                                  // Covers the preparation and the dropping of its frames. Without
                                  // it a failure could strike before the state that the transition
                                  // is meant to start from was reached.
                                  const FailingAllocator::Pause pause;
                                  transition.prepare(*scene, object);
                                  scene->host->TakeSent();
                                }
                                // The trial shares the scene and so keeps the host alive as long
                                // as it exists. It gives no check of its own results, unlike the
                                // trials for the APDUs, whose second function returns what went
                                // wrong.
                                return Trial{[scene, object, act = transition.act] { act(*scene, object); }};
                              }});
      }
    }
  }
  // A COMMAND_FAILURE algorithm is fed the Feedback_Value of a Binary Output before each run.
  operations.push_back(
      {"COMMAND_FAILURE of a binary output, its value and its feedback changed", [] {
         // Being static, it can be used in the inner lambda without a capture.
         static constexpr BACnetObjectIdentifier kBinaryOutput{ObjectType::binaryOutput, 1};
         // The scene supplies the clock, the Notification Class and its recipients. Its reporting
         // member belongs to the input, so the binary output's state is kept apart below, in a
         // local pointer.
         auto scene = std::make_shared<ReportingScene>(MakeReportingScene(Driver::intrinsic, {}, ""));
         {
           const FailingAllocator::Pause pause;
           FakeHost& host = *scene->host;
           scene->device->AddObject(kBinaryOutput);
           scene->Allow(kBinaryOutput, {PropertyId::reliability, PropertyId::outOfService, PropertyId::feedbackValue});
           host.Serve(kBinaryOutput, PropertyId::reliability, FakeHost::Enumerated{0});
           host.Serve(kBinaryOutput, PropertyId::outOfService, false);
           // With nothing commanding the output, its value is Relinquish_Default, 0. A feedback of
           // 0 agrees with that, so the output starts out normal.
           host.Serve(kBinaryOutput, PropertyId::relinquishDefault, FakeHost::Enumerated{0});
           host.Serve(kBinaryOutput, PropertyId::feedbackValue, FakeHost::Enumerated{0});
           // For an element of Priority_Array, true says that the slot is NULL. All sixteen are
           // served, as a single slot with a value would override Relinquish_Default.
           for (uint32_t slot = 1; slot <= 16; ++slot) {
             host.Serve(kBinaryOutput, PropertyId::priorityArray, true, slot);
           }
           auto* state = scene->device->AddAlarmAndEventObject(kBinaryOutput);
           scene->Enable(kBinaryOutput, *state);
           state->SetEventAlgorithmAndTakeControl(
               std::make_unique<SweptAlgorithm<BACnetCommandFailureEventAlgorithm>>());
           host.Run();
           host.TakeSent();
         }
         return Trial{[scene] {
           FakeHost& host = *scene->host;
           // Feedback 1 disagrees with the commanded 0, and feedback 0 agrees with it again, so
           // the output goes out and comes back within one run.
           for (const uint32_t feedback : {1u, 0u}) {
             {
               const FailingAllocator::Pause pause;
               host.Serve(kBinaryOutput, PropertyId::feedbackValue, FakeHost::Enumerated{feedback});
             }
             // The feedback is what changed, but the stack is told of both properties, since the
             // algorithm compares the one with the other.
             host.stack.UpdateValue(FakeHost::kDevice, kBinaryOutput, PropertyId::feedbackValue);
             host.stack.UpdateValue(FakeHost::kDevice, kBinaryOutput, PropertyId::presentValue);
             host.Run();
           }
         }};
       }});
  Sweep([&] { return operations; });
}

// Each fault algorithm that a peer writes to an Event Enrollment, read back, fed the input's values, and renumbered
// with the device.
TEST_F(OutOfMemoryOfReporting, FaultAlgorithmsOfAnEnrollment) {
  std::vector<Operation> operations;
  for (const std::string_view parameters : kFaultParameterSamples) {
    // A WriteProperty with the sample between the opening tag 3E and the closing tag 3F. The
    // invoke IDs 01, 02 and 03 of the three requests differ, so that each is a request of its own
    // to the device.
    const std::string write = "00 05 01 0F " + PropertyReferenceHex(kEnrollment, PropertyId::faultParameters) + " 3E " +
                              std::string(parameters) + " 3F";
    const std::string read = "00 05 02 0C " + PropertyReferenceHex(kEnrollment, PropertyId::faultParameters);
    const std::string readAll = "00 05 03 0E 0C " + IdHex(kEnrollment) + " 1E 09 08 1F";
    operations.push_back(
        {"fault parameters " + std::string(parameters), [write, read, readAll] {
           // Built without a fault algorithm: the peer's write is what brings one, and it is part
           // of the swept run. After a failure the later steps may therefore meet an enrollment
           // with its fault algorithm or without it.
           auto scene = std::make_shared<ReportingScene>(MakeReportingScene(
               Driver::enrollment, std::make_unique<SweptAlgorithm<OfType<EventType::outOfRange>>>(), ""));
           return Trial{[scene, write, read, readAll] {
             Hear(*scene->host, [&] { return std::vector<std::string>{write, read}; });
             // Crosses both ends of a range such as 0 to 100 and returns each time: 105.0 lies
             // above it, 60.0 inside, -1.0 below and 20.0 inside again. Samples that are not about
             // a range are simply fed four different values.
             for (const float value : {105.0f, 60.0f, -1.0f, 20.0f}) {
               Change(*scene->host, PropertyId::presentValue, value);
             }
             Change(*scene->host, PropertyId::reliability, FakeHost::Enumerated{1});
             Change(*scene->host, PropertyId::reliability, FakeHost::Enumerated{0});
             Hear(*scene->host, [&] { return std::vector<std::string>{readAll}; });
             // Comes last because Change tells the stack about kDevice, a number that the device
             // no longer has after this.
             scene->host->stack.UpdateDeviceInstance(FakeHost::kDevice, FakeHost::kDevice + 1);
             scene->host->Run();
           }};
         }});
  }
  // A vendor's FAULT_EXTENDED algorithm on the input, that indicates a fault and then its end.
  struct VendorFault : BACnetExtendedFaultAlgorithm {
    // Only sets the flag that the base class holds. The stack takes notice when it next evaluates
    // the object, so a caller has to follow it with a change of value.
    void Indicate(bool present) { faultPresent_ = present; }
  };
  operations.push_back(
      {"a vendor's extended fault algorithm of an input, its fault and its end", [] {
         auto scene = std::make_shared<ReportingScene>(MakeReportingScene(
             Driver::intrinsic, std::make_unique<SweptAlgorithm<OfType<EventType::outOfRange>>>(), ""));
         {
           const FailingAllocator::Pause pause;
           // Index 6 has to stay a sample that VendorFault accepts. The check on
           // ApplyFaultParameters shows it if kFaultParameterSamples is reordered.
           const auto parameters = Decoded<BACnetFaultParameter>(kFaultParameterSamples[6]);
           auto algorithm = std::make_unique<VendorFault>();
           EXPECT_TRUE(algorithm->ApplyFaultParameters(*parameters.GetParameter()));
           scene->reporting->SetFaultAlgorithmAndTakeControl(std::move(algorithm));
         }
         return Trial{[scene] {
           for (const bool present : {true, false}) {
             // The algorithm now belongs to the reporting object, so it is fetched from there each
             // time. The values 30.0 and 20.0 each differ from the one before, which makes each
             // call of Change a real change that leads to an evaluation.
             scene->reporting->GetFaultAlgorithm<VendorFault>()->Indicate(present);
             Change(*scene->host, PropertyId::presentValue, present ? 30.0f : 20.0f);
           }
         }};
       }});
  // An input's own FAULT_OUT_OF_RANGE limits, read and written by the peer.
  operations.push_back(
      {"the fault limits of an input read and written", [] {
         auto scene = std::make_shared<ReportingScene>(MakeReportingScene(
             Driver::intrinsic, std::make_unique<SweptAlgorithm<OfType<EventType::outOfRange>>>(), kZeroToHundred));
         {
           const FailingAllocator::Pause pause;
           scene->Allow(kInput, {PropertyId::faultHighLimit, PropertyId::faultLowLimit});
           scene->host->AcceptWrites();
           // MakeReportingScene passed the callbacks to RunInHost before AcceptWrites was called,
           // so they are passed once more.
           RunInHost(scene->host->callbacks);
         }
         return Trial{[scene] {
           // Reads the high limit, writes 5.0 (40 A0 00 00) as the low one, then reads all
           // properties. 5.0 lies below the high limit of 100.0, so the new pair is still a proper
           // range.
           Hear(*scene->host, [] {
             return std::vector<std::string>{
                 "00 05 01 0C " + PropertyReferenceHex(kInput, PropertyId::faultHighLimit),
                 "00 05 02 0F " + PropertyReferenceHex(kInput, PropertyId::faultLowLimit) + " 3E 44 40 A0 00 00 3F",
                 "00 05 03 0E 0C " + IdHex(kInput) + " 1E 09 08 1F"};
           });
         }};
       }});
  Sweep([&] { return operations; });
}

// The APDUs

// Every service is executed, so that a request is decoded whole.
struct EveryService : SupportedServices {
  bool IsConfirmedServiceSupported(ConfirmedService) const override { return true; }
  bool IsUnconfirmedServiceSupported(UnconfirmedService) const override { return true; }
};

struct PduSample {
  std::string_view name;
  std::string_view hex;
};

// One of each type, and the two that may come in segments as segments.
const PduSample kPduSamples[] = {
    {"Confirmed-Request",
     "00 05 01 10 0C 00 40 00 01 1E 09 55 2E 44 41 AC 00 00 2F 39 08 1F 0C 00 40 00 02 1E 09 55 2E 00 2F 1F"},
    {"Confirmed-Request segment", "0E 05 19 00 01 0F 0C 00 80 00 01 19 1C 3E 75 21 00 61 62 63 64 65 66 67"},
    {"Unconfirmed-Request", "10 01 C4 02 05 EF 9E C4 00 00 00 01 75 07 00 42 72 6F 6E 7A 65"},
    {"Simple-ACK", "20 00 01"},
    {"Complex-ACK", "30 00 0C 0C 02 00 00 01 1C FF FF FF FF 2C FF FF FF FF 3E 21 07 3F"},
    {"Complex-ACK segment", "3C 05 00 01 0C 0C 00 80 00 01 19 1C 3E 75 21 00 61 62 63 64 65"},
    {"Segment-ACK", "41 01 02 02"},
    {"Error", "50 01 1E 1E 0C 00 00 00 01 1E 09 55 1F 2E 91 02 91 2C 2F 1F"},
    {"Reject", "60 01 02"},
    {"Abort", "71 01 00"},
};

// Null comes back when the type has no PDU or there was no memory for one, and then used is left
// untouched. A PDU that failed to decode is still returned, so a caller has to ask IsValid. No
// octets at all are treated as a first octet of 0, which is the type of a Confirmed-Request.
std::unique_ptr<BACnetPDU> DecodedPdu(Octets octets, BACnetStackErrorContainer& error, size_t* used = nullptr) {
  std::unique_ptr<BACnetPDU> pdu = BACnetPDU::BACnetPDUFactory(PduTypeOf(octets.empty() ? 0 : octets[0]));
  if (!pdu) return nullptr;
  static const EveryService kEveryService;
  const size_t consumed = pdu->DecodeUsingSupportedServices(octets, kEveryService, error);
  if (used) *used = consumed;
  return pdu;
}

// What a PDU shows of itself, as a log line renders it.
std::string RenderingOf(const IRenderable& node) {
  // Goes down through the elements by recursion and passes over those without a value. Its own
  // strings allocate as they grow and may throw std::bad_alloc in a sweep, so the operation below
  // calls it inside RenderForLog and not directly.
  std::string text = node.GetTypeName();
  RenderAttributes attributes;
  node.GetAttributes(attributes);
  for (const auto& [name, value] : attributes) text += " " + name + "=" + value;
  RenderElementList elements;
  node.GetElements(elements);
  for (const RenderElement& element : elements) {
    if (element.value) text += " (" + element.name + ": " + RenderingOf(*element.value) + ")";
  }
  return text;
}

// A PDU made by `make`: one that says it is valid encodes what it does when nothing fails.
Operation MakingPdu(std::string name, std::function<std::unique_ptr<BACnetPDU>()> make) {
  // Runs make once, while the list of operations is being built, to record the encoding that later
  // runs are measured against. A maker must therefore give the same PDU at every call.
  Octets8 expected;
  {
    const FailingAllocator::Pause pause;
    const std::unique_ptr<BACnetPDU> made = make();
    EXPECT_TRUE(made && made->IsValid()) << name;
    if (made) expected = EncodingOf(*made);
  }
  return {std::move(name), [make, expected] {
            // A pointer to a pointer, because both functions of the trial capture by value: what
            // the first one stores has to be seen by the second. Each trial makes its own, so it
            // starts out empty.
            auto made = std::make_shared<std::unique_ptr<BACnetPDU>>();
            return Trial{[=] { *made = make(); },
                         [=]() -> std::string {
                           // No PDU, or one that says it is invalid, is a proper outcome of a
                           // failure, and the empty string reports nothing wrong. Only a PDU that
                           // claims to be valid is compared.
                           if (!*made || !(*made)->IsValid()) return {};
                           const Octets8 encoding = EncodingOf(**made);
                           return encoding == expected ? "" : "a valid PDU encodes " + ToHex(encoding);
                         }};
          }};
}

// Keeps copies of the arguments and passes them on as copies at each call, since the function it
// returns runs many times. An argument that can only be moved does not fit here.
template <class Pdu, class... Arguments>
std::function<std::unique_ptr<BACnetPDU>()> Constructed(Arguments... arguments) {
  return [=]() -> std::unique_ptr<BACnetPDU> { return TryMake<Pdu>(arguments...); };
}

// May be null when memory runs out, so each caller checks it before use.
std::unique_ptr<BACnetConfirmedServiceRequest> AReadProperty() {
  return TryMake<BACnetReadPropertyRequest>(ObjectType::analogInput, 1u, PropertyId::presentValue);
}

// Three operations for each of the 10 samples and 8 for PDUs made in code, 38 in all. What the
// samples should decode to is worked out here, before any of the operations runs.
std::vector<Operation> PduOperations() {
  std::vector<Operation> operations;
  for (const PduSample& sample : kPduSamples) {
    // Shared by the closures of all runs, and const so that no run can change what the next one
    // decodes.
    const auto octets = std::make_shared<const Octets8>(Hex(sample.hex));
    // What each beginning of the PDU decodes to when nothing fails, and the PDU whole.
    auto expected = std::make_shared<std::vector<Octets8>>();
    std::shared_ptr<BACnetPDU> whole;
    {
      const FailingAllocator::Pause pause;
      // The end is included, so the entry at index n belongs to the first n octets and the last
      // entry to the whole PDU. The Simple-ACK of 3 octets gives 4 entries, and the clone below is
      // compared with the last.
      for (size_t length = 0; length <= octets->size(); ++length) {
        BACnetStackErrorContainer error;
        std::unique_ptr<BACnetPDU> pdu = DecodedPdu(Octets(*octets).first(length), error);
        // A beginning that does not decode is kept as an empty entry. Should it seem valid in a
        // run with a failure, its encoding differs from the empty one and is reported.
        expected->push_back(pdu && pdu->IsValid() ? EncodingOf(*pdu) : Octets8());
        if (length == octets->size()) whole = std::move(pdu);
      }
      EXPECT_TRUE(whole && whole->IsValid()) << sample.name;
    }
    const std::string name(sample.name);
    operations.push_back({name + " decoded from each of its beginnings", [octets, expected] {
                            auto wrong = std::make_shared<std::string>();
                            return Trial{[=] {
                                           for (size_t length = 0; length <= octets->size(); ++length) {
                                             BACnetStackErrorContainer error;
                                             const auto pdu = DecodedPdu(Octets(*octets).first(length), error);
                                             // A failure may keep a beginning from decoding, which
                                             // is no mistake, so the loop goes on to the next
                                             // length.
                                             if (!pdu || !pdu->IsValid()) continue;
                                             // Covers the comparison up to the end of this turn of
                                             // the loop, as encoding and building the message
                                             // allocate too. The next turn decodes with failures
                                             // on again.
                                             const FailingAllocator::Pause pause;
                                             // Keeps the first wrong length and leaves later ones
                                             // out, so the message names the shortest beginning
                                             // that went wrong.
                                             if (EncodingOf(*pdu) != (*expected)[length] && wrong->empty()) {
                                               *wrong = "its first " + std::to_string(length) +
                                                        " octets decode to a valid " + ToHex(EncodingOf(*pdu));
                                             }
                                           }
                                         },
                                         [=] { return *wrong; }};
                          }});
    operations.push_back(
        {name + " encoded into too little room", [octets, whole] {
           // The buffer is made before the action, so that its allocation is not among those of
           // the action. It has the PDU's full size, and the loop lends out ever larger beginnings
           // of it.
           auto output = std::make_shared<Octets8>(octets->size());
           auto wrong = std::make_shared<std::string>();
           return Trial{[=] {
                          // Stops one octet short of the full size, so no attempt has enough room:
                          // a Simple-ACK of 3 octets is tried with 0, 1 and 2. Each attempt has to
                          // report 0 octets.
                          for (size_t room = 0; room < octets->size(); ++room) {
                            BACnetStackErrorContainer error;
                            const size_t used = whole->Encode(MutableOctets(*output).first(room), error);
                            if (used != 0 && wrong->empty()) {
                              const FailingAllocator::Pause pause;
                              *wrong = "encodes " + std::to_string(used) + " octets into " + std::to_string(room);
                            }
                          }
                        },
                        [=] { return *wrong; }};
         }});
    // The PDU in whole is shared with the operation above and with every other run, so this one
    // may only read it. Changes are made to the clone.
    operations.push_back({name + " cloned, rendered and reset", [whole, expected] {
                            auto clone = std::make_shared<std::unique_ptr<BACnetPDU>>();
                            return Trial{
                                [=] {
                                  *clone = whole->Clone();
                                  RenderForLog([&] { return RenderingOf(*whole); });
                                  // The clone is null when there was no memory for it. The invoke
                                  // ID that it is given is the one it already has, so its encoding
                                  // must not change by that.
                                  if (*clone) {
                                    (*clone)->SetInvokeId(whole->GetInvokeId());
                                    // Applies to the Confirmed-Request samples alone. It too has
                                    // to leave a valid clone with the encoding it had, as the
                                    // check below makes no exception for it.
                                    if (auto* request = (*clone)->As<BACnetConfirmedRequestPDU>()) {
                                      request->AcceptReassembledParameterlessRequest();
                                    }
                                  }
                                },
                                [=]() -> std::string {
                                  if (!*clone || !(*clone)->IsValid()) return {};
                                  // Taken before the Reset, after which there is nothing valid
                                  // left to encode. A clone that stays valid after its Reset is
                                  // reported ahead of a wrong encoding.
                                  const Octets8 encoding = EncodingOf(**clone);
                                  (*clone)->Reset();
                                  if ((*clone)->IsValid()) return "valid after its Reset";
                                  return encoding == expected->back() ? "" : "a valid clone encodes " + ToHex(encoding);
                                }};
                          }});
  }

  operations.push_back(MakingPdu("Simple-ACK by its constructor",
                                 Constructed<BACnetSimpleACKPDU>(ConfirmedService::writeProperty, uint8_t{4})));
  // The constructor and the setter give different values, and the encoding expected is that of the
  // last ones. If SetSegmentAck fails, the PDU may still be valid with the constructor's values
  // and would be called wrong, so null is returned in its place. The window of 200 lies beyond the
  // standard's 1 to 127, and the PDU still has to be valid after it.
  operations.push_back(MakingPdu("Segment-ACK by its constructor and setters", [] {
    auto pdu = TryMake<BACnetSegmentACKPDU>(true, true, uint8_t{3}, uint8_t{2}, uint8_t{0});
    if (pdu && !pdu->SetSegmentAck(false, true, 3, 2, 4)) return std::unique_ptr<BACnetPDU>();
    if (pdu) pdu->SetActualWindowSize(200);
    return std::unique_ptr<BACnetPDU>(std::move(pdu));
  }));
  operations.push_back(
      MakingPdu("Reject by its constructor", Constructed<BACnetRejectPDU>(RejectReason::invalidTag, uint8_t{5})));
  operations.push_back(MakingPdu("Abort by its constructor",
                                 Constructed<BACnetAbortPDU>(AbortReason::outOfResources, true, uint8_t{6})));
  // The second error replaces the first, along with the invoke ID, so the expected encoding is
  // that of writeProperty with 8. When the insertion fails, null is returned, since a PDU still
  // holding the readProperty error would be valid but different.
  operations.push_back(MakingPdu("Error by its constructor and InsertErrorAndTakeOwnership", [] {
    const BACnetErrorBase error(ConfirmedService::readProperty, ErrorClass::property, ErrorCode::unknownProperty);
    auto pdu = TryMake<BACnetErrorPDU>(error, uint8_t{7});
    if (pdu &&
        !pdu->InsertErrorAndTakeOwnership(TryMake<BACnetErrorBase>(ConfirmedService::writeProperty,
                                                                   ErrorClass::property, ErrorCode::writeAccessDenied),
                                          8)) {
      return std::unique_ptr<BACnetPDU>();
    }
    return std::unique_ptr<BACnetPDU>(std::move(pdu));
  }));
  // 21.5 goes in by the constructor and 22.5 by the setter, so a PDU that kept the first
  // acknowledgement would show it in its encoding. Every step that fails gives null, which the
  // check passes over.
  operations.push_back(MakingPdu("Complex-ACK by its constructor and SetServiceAckAndTakeControl", [] {
    auto value = TryMake<BACnetAbstractSyntaxType>();
    if (!value || !value->Emplace<BACnetPrimitiveREAL>(21.5f)) return std::unique_ptr<BACnetPDU>();
    const BACnetReadPropertyACK ack(ObjectType::analogInput, 1, PropertyId::presentValue, std::move(value));
    auto pdu = TryMake<BACnetComplexACKPDU>(uint8_t{9}, ack);
    auto another = TryMake<BACnetAbstractSyntaxType>();
    if (!pdu || !another || !another->Emplace<BACnetPrimitiveREAL>(22.5f)) return std::unique_ptr<BACnetPDU>();
    if (!pdu->SetServiceAckAndTakeControl(
            TryMake<BACnetReadPropertyACK>(ObjectType::analogInput, 1u, PropertyId::presentValue, std::move(another))))
      return std::unique_ptr<BACnetPDU>();
    return std::unique_ptr<BACnetPDU>(std::move(pdu));
  }));
  // Sets the same ReadProperty in the three ways the PDU offers: with the header values and taking
  // control, by copy, and taking control of the service request alone. As the contents are equal,
  // the encoding shows only the final state, and each failed step ends in null.
  operations.push_back(MakingPdu("Confirmed-Request by its setters", [] {
    auto pdu = TryMake<BACnetConfirmedRequestPDU>();
    if (!pdu) return std::unique_ptr<BACnetPDU>();
    auto request = AReadProperty();
    if (!request || !pdu->SetConfirmedRequestAndTakeControl(5, 10, std::move(request)))
      return std::unique_ptr<BACnetPDU>();
    const std::unique_ptr<BACnetConfirmedServiceRequest> copied = AReadProperty();
    if (!copied || !pdu->SetServiceRequest(*copied)) return std::unique_ptr<BACnetPDU>();
    request = AReadProperty();
    if (!request || !pdu->SetServiceRequestAndTakeControl(std::move(request))) return std::unique_ptr<BACnetPDU>();
    // The calls from here on are made to run their code on edge values, and the results of the
    // last four are dropped. 99 is no value of either enumeration, and 1476 is the greatest APDU
    // length on BACnet/IP.
    pdu->SetProposedWindowSize(0);
    pdu->IsTooLongEvenWhenSegmented(50, 1);
    BACnetConfirmedRequestPDU::MaxApduLengthEnumToValue(99);
    BACnetConfirmedRequestPDU::MaxApduLengthValueToEnum(1476);
    BACnetConfirmedRequestPDU::MaxSegmentsAcceptedEnumToValue(99);
    return std::unique_ptr<BACnetPDU>(std::move(pdu));
  }));
  // The setter is handed the result of TryMake directly, so it gets null when there was no memory
  // for the Who-Is, and its own result decides whether there is a PDU. The request asks for
  // devices 1 to 100.
  operations.push_back(MakingPdu("Unconfirmed-Request by SetServiceRequestAndTakeControl", [] {
    auto pdu = TryMake<BACnetUnconfirmedRequestPDU>();
    if (!pdu || !pdu->SetServiceRequestAndTakeControl(TryMake<BACnetWhoIsRequest>(1u, 100u)))
      return std::unique_ptr<BACnetPDU>();
    return std::unique_ptr<BACnetPDU>(std::move(pdu));
  }));
  return operations;
}

// The list is built inside the callable, so the reference encodings are recorded when Sweep asks
// for the operations. The other tests build their lists beforehand and hand out copies.
TEST_F(OutOfMemoryOfReporting, Apdus) {
  Sweep([] { return PduOperations(); });
}

// COV

// A talk with the device: an APDU from the peer, or "+N", N seconds.
struct Talk {
  std::string_view name;
  // A step may also begin with "=", and is then looked up by its full text in kHostChanges. The
  // views have to refer to literals, as a talk does not own its text.
  std::vector<std::string_view> steps;
};

constexpr BACnetObjectIdentifier kDoor{ObjectType::accessDoor, 1};
constexpr BACnetObjectIdentifier kStaging{ObjectType::staging, 1};
constexpr BACnetObjectIdentifier kLoad{ObjectType::loadControl, 1};
constexpr BACnetObjectIdentifier kOutput{ObjectType::analogOutput, 1};
constexpr BACnetObjectIdentifier kMeter{ObjectType::pulseConverter, 1};

// Analog Input 1 at 20.0, Access Door 1, Staging 1, Load Control 1 with its Shed_Levels {10, 20}, Analog Output 1
// commanded at priority 8 with its Value_Source, and Pulse Converter 1 with a COV_Period of 10: each may be
// subscribed to.
std::shared_ptr<FakeHost> MakeCovDevice() {
  using enum PropertyId;
  using Enumerated = FakeHost::Enumerated;
  auto host = std::make_shared<FakeHost>();
  const FailingAllocator::Pause pause;
  BACnetDBDevice& device = host->AddIpDevice();
  host->AcceptWrites();
  // Adds the object if the device does not have it yet, then makes each property enabled, writable
  // and open to subscriptions. A property that a talk subscribes to has to be named in the calls
  // below, or the subscription finds it closed.
  const auto allow = [&](BACnetObjectIdentifier object, std::initializer_list<PropertyId> properties) {
    if (!device.ObjectExists(object)) host->stack.AddObject(FakeHost::kDevice, object);
    for (const PropertyId property : properties) {
      device.SetPropertyEnabled(object, property, true);
      device.SetPropertyWritable(object, property, true);
      device.SetPropertySubscribable(object, property, true);
    }
  };
  allow(kInput, {presentValue, statusFlags});
  allow(kDoor, {presentValue, doorAlarmState});
  allow(kStaging, {presentValue, presentStage});
  allow(kLoad, {presentValue, shedLevels, shedDuration, dutyWindow});
  allow(kOutput, {presentValue, valueSource, lastCommandTime, currentCommandPriority, covIncrement});
  allow(kMeter, {presentValue, covIncrement, covPeriod});
  host->Serve(kInput, presentValue, 20.0f);
  host->Serve(kDoor, presentValue, Enumerated{0});
  host->Serve(kDoor, doorAlarmState, Enumerated{0});
  // Slot 8 repeats the Present_Value of 0, so the door's value and the slot that commands it
  // agree.
  host->Serve(kDoor, priorityArray, Enumerated{0}, 8);
  host->Serve(kStaging, presentValue, 1.0f);
  host->Serve(kStaging, presentStage, 1u);
  host->Serve(kLoad, presentValue, Enumerated{0});
  host->Serve(kLoad, shedDuration, 5u);
  host->Serve(kLoad, dutyWindow, 6u);
  // Index 0 of an array is its size, so 2 is served there before the two elements. A third level
  // would need this number raised as well.
  host->Serve(kLoad, shedLevels, 2u, 0);
  host->Serve(kLoad, shedLevels, 10u, 1);
  host->Serve(kLoad, shedLevels, 20u, 2);
  // The requested level and the start time below are constructed values, and they are stored in
  // the device's database where the simple ones are served by the host. 19 02 is the choice of a
  // level, 2.
  EXPECT_TRUE(device.AddValueToStoreInDB(
      kLoad, requestedShedLevel,
      std::make_unique<BACnetAbstractSyntaxType>(Decoded<BACnetShedLevel>("19 02").Clone())));
  EXPECT_TRUE(device.AddValueToStoreInDB(
      kLoad, startTime,
      std::make_unique<BACnetAbstractSyntaxType>(Decoded<BACnetDateTime>("A4 7C 05 01 03 B4 0C 00 00 00").Clone())));
  host->Serve(kOutput, covIncrement, 1.0f);
  host->Serve(kOutput, presentValue, 5.0f);
  // For an element of Priority_Array the bool says whether it is NULL, so every slot but 8 is free
  // and the output is commanded at priority 8. This one function answers for every bool property
  // of the device, and any other reads as false.
  host->callbacks.CallbackGetPropertyBool = [](const PropertyAddress& address, bool& value, ErrorCode&) {
    value = address.property == priorityArray && address.arrayIndex != 8;
    return true;
  };
  // The same 5.0 as the Present_Value above. A change of the output has to go through this slot,
  // as "=output 7" does.
  host->Serve(kOutput, priorityArray, 5.0f, 8);
  host->Serve(kMeter, presentValue, 20.0f);
  host->Serve(kMeter, covIncrement, 0.5f);
  // The steps "+10" in the talks about the meter are made to match this period. Each of them lets
  // one period run out.
  host->Serve(kMeter, covPeriod, 10u);
  host->Run();
  host->TakeSent();
  // Has to follow the setting of CallbackGetPropertyBool, so that the callbacks passed on include
  // it.
  RunInHost(host->callbacks);
  return host;
}

// The host's new value, and the stack told of it: "=OBJECT PROPERTY VALUE" in a talk, by these names.
struct HostChange {
  // Has to equal the text of the step in the talk, with its "=" and its spaces.
  std::string_view step;
  BACnetObjectIdentifier object;
  PropertyId property;
  FakeHost::Value value;
  // Empty for a property that is not an array. For an array it is the element to serve, counted
  // from 1.
  std::optional<uint32_t> index = {};
  // The property that the stack is told of, where it is not the one served.
  std::optional<PropertyId> told = {};
};

// The values are chosen against the scene's starting ones: the input goes from 20.0 to 25.0, the
// meter from 20.0 to 22.0 with an increment of 0.5. "=output 7" serves slot 8 of the
// Priority_Array but tells the stack of Present_Value, which is what follows from the slot.
const HostChange kHostChanges[] = {
    {"=input 25", kInput, PropertyId::presentValue, 25.0f},
    {"=input 20.2", kInput, PropertyId::presentValue, 20.2f},
    {"=door alarm", kDoor, PropertyId::doorAlarmState, FakeHost::Enumerated{3}},
    {"=stage 2", kStaging, PropertyId::presentStage, 2u},
    {"=duty window 7", kLoad, PropertyId::dutyWindow, 7u},
    {"=shed level 30", kLoad, PropertyId::shedLevels, 30u, 1},
    {"=output 7", kOutput, PropertyId::priorityArray, 7.0f, 8, PropertyId::presentValue},
    {"=meter 22", kMeter, PropertyId::presentValue, 22.0f},
};

// Plays the steps in order and runs the host after each, so a step meets the finished work of the
// one before. The first character tells the kinds apart: "+" for time, "=" for the host's value,
// anything else for an APDU.
void PlayTalk(FakeHost& host, const std::vector<std::string_view>& steps) {
  for (const std::string_view step : steps) {
    if (step.starts_with('+')) {
      // strtoull reads up to a terminator, which a string_view does not promise, so the digits are
      // copied to a string first.
      host.Advance(std::strtoull(std::string(step.substr(1)).c_str(), nullptr, 10));
      continue;
    }
    if (step.starts_with('=')) {
      // A step that matches no row changes nothing and raises no complaint, so a new one needs its
      // row in kHostChanges. The search does not stop at a match: rows with the same text would
      // all be applied.
      for (const HostChange& change : kHostChanges) {
        if (change.step != step) continue;
        {
          const FailingAllocator::Pause pause;
          host.Serve(change.object, change.property, change.value, change.index);
        }
        // Done outside the pause, since this is where the stack compares the value with what its
        // subscribers were last told.
        host.stack.UpdateValue(FakeHost::kDevice, change.object, change.told.value_or(change.property));
      }
      host.Run();
      continue;
    }
    {
      const FailingAllocator::Pause pause;
      host.Queue(FromThePeer(step));
    }
    host.Run();
  }
}

// Object identifiers: Analog Input 1 00 00 00 01, Access Door 1 07 80 00 01, Staging 1 0F 00 00 01, Load Control 1
// 07 00 00 01, Analog Output 1 00 40 00 01, Pulse Converter 1 06 00 00 01, the device 02 05 EF 9E.
const Talk kCovTalks[] = {
    {"SubscribeCOV for 5 seconds, a change, the list of subscriptions and its end",
     {"00 05 01 05 09 01 1C 00 00 00 01 29 01 39 05", "=input 25", "00 05 02 0C 0C 02 05 EF 9E 19 98", "+3",
      "=input 20.2", "+4", "00 05 03 0C 0C 02 05 EF 9E 19 98"}},
    {"SubscribeCOV, and its cancellation",
     {"00 05 04 05 09 02 1C 00 00 00 01 29 00 39 3C", "00 05 05 05 09 02 1C 00 00 00 01", "=input 25"}},
    {"SubscribeCOV of a door, a stage and a load control, and their criteria",
     {"00 05 06 05 09 03 1C 07 80 00 01 29 00 39 3C", "00 05 07 05 09 03 1C 0F 00 00 01 29 00 39 3C",
      "00 05 08 05 09 03 1C 07 00 00 01 29 00 39 3C", "=door alarm", "=stage 2", "=duty window 7",
      "00 05 09 0C 0C 02 05 EF 9E 19 98"}},
    {"SubscribeCOVProperty of an element of an array and of a Value_Source",
     {"00 05 0A 1C 09 04 1C 07 00 00 01 29 00 39 3C 4E 09 DD 19 01 4F", "=shed level 30",
      "00 05 0B 1C 09 04 1C 00 40 00 01 29 01 39 3C 4E 0A 01 B1 4F", "=output 7", "00 05 0C 0C 0C 02 05 EF 9E 19 98"}},
    {"SubscribeCOV of a value with a COV_Period, over its periods",
     {"00 05 0D 05 09 05 1C 06 00 00 01 29 00 39 3C", "+10", "=meter 22", "+10"}},
    {"SubscribeCOVPropertyMultiple, changes, its list, its periods and its end",
     {"00 05 0E 1E 09 15 19 00 29 14 39 02 4E 0C 00 00 00 01 1E 0E 09 55 0F 1C 3F 80 00 00 29 01 0E 09 6F 0F 29 00 1F "
      "0C 07 00 00 01 1E 0E 09 DD 19 01 0F 29 00 1F 0C 06 00 00 01 1E 0E 09 55 0F 29 00 1F 4F",
      "=input 25", "=shed level 30", "+3", "00 05 0F 0C 0C 02 05 EF 9E 1A 01 E1", "+10", "=meter 22", "+10", "+10"}},
    {"SubscribeCOVPropertyMultiple, and the cancellation of a reference and of the rest",
     {"00 05 10 1E 09 16 19 01 29 3C 39 02 4E 0C 00 00 00 01 1E 0E 09 55 0F 29 01 0E 09 6F 0F 29 00 1F 4F",
      "00 05 11 1E 09 16 19 01 4E 0C 00 00 00 01 1E 0E 09 6F 0F 29 00 1F 4F", "=input 25", "+3",
      "00 05 12 1E 09 16 19 01 4E 4F"}},
};

// The seconds in the talks are set against the subscriptions' own times. The first one lasts 5
// seconds: after "+3" it still hears of 20.2, and "+4" makes 7, so the last reading of the list
// comes after its end. The first multiple subscription allows a delay of 2 seconds, which "+3"
// exceeds, and lasts 20, which the later steps of 10 exceed.
TEST_F(OutOfMemoryOfReporting, Cov) {
  std::vector<Operation> operations;
  for (const Talk& talk : kCovTalks) {
    operations.push_back({std::string(talk.name), [steps = talk.steps] {
                            // A new device for every run, as subscriptions left over from an
                            // earlier run would change what the steps meet.
                            auto host = MakeCovDevice();
                            return Trial{[host, steps] { PlayTalk(*host, steps); }};
                          }});
  }
  Sweep([&] { return operations; });
}

// Notification Class and Notification Forwarder

constexpr BACnetObjectIdentifier kForwarder{ObjectType::notificationForwarder, 1};
// Device 8, and an address on the subnet, each told of every transition at any time.
constexpr std::string_view kTwoDestinations =
    "82 01 FE B4 00 00 00 00 B4 17 3B 3B 63 0C 02 00 00 08 21 03 10 82 05 E0 "
    "82 01 FE B4 00 00 00 00 B4 17 3B 3B 63 1E 21 00 65 06 C0 A8 01 1E BA C0 1F 21 04 11 82 05 E0";
// Equal, octet for octet, to the first entry of kTwoDestinations, because taking an element out of
// a list needs one that matches. Change the two together.
constexpr std::string_view kDestinationOfDevice8 =
    "82 01 FE B4 00 00 00 00 B4 17 3B 3B 63 0C 02 00 00 08 21 03 10 82 05 E0";
// Device 9 for ten minutes, and an address for two.
constexpr std::string_view kSubscriptions =
    "0E 0C 02 00 00 09 0F 19 02 29 00 39 0A 0E 1E 21 00 65 06 C0 A8 01 1F BA C0 1F 0F 19 03 29 01 39 02";
// From device 99, with the text "Hi" and out-of-range event values.
constexpr std::string_view kPeersAlarm =
    "10 03 09 03 1C 02 00 00 63 2C 00 00 00 02 3E 19 10 3F 49 04 59 64 69 05 7B 00 48 69 89 00 99 01 A9 00 B9 03 "
    "CE 5E 0C 42 A0 33 33 1A 04 80 2C 3F 80 00 00 3C 42 A0 00 00 5F CF";

// The reporting scene, with Notification Forwarder 1 that forwards to Device 8 and the subnet address and has two
// subscribers.
std::shared_ptr<ReportingScene> MakeForwardingScene() {
  // Starts from the reporting scene, so the input's alarms still go to the recipients of
  // Notification Class 5, and the forwarder stands beside them.
  auto scene = std::make_shared<ReportingScene>(
      MakeReportingScene(Driver::intrinsic, std::make_unique<SweptAlgorithm<OfType<EventType::outOfRange>>>(), ""));
  const FailingAllocator::Pause pause;
  scene->device->AddObjectWithState<BACnetStackNotificationForwarder>(
      kForwarder.GetInstance(), std::vector<BACnetPortPermission>{{0, true}, {1, true}});
  using enum PropertyId;
  // Has to come before the two writes below, which set the lists by their properties. The filters
  // are opened here too, for the operations that write them later.
  scene->Allow(kForwarder, {recipientList, subscribedRecipients, portFilter, processIdentifierFilter,
                            localForwardingOnly, outOfService, reliability});
  EXPECT_EQ(scene->host->Write(kForwarder, recipientList, kTwoDestinations), "ok");
  EXPECT_EQ(scene->host->Write(kForwarder, subscribedRecipients, kSubscriptions), "ok");
  scene->host->Run();
  scene->host->TakeSent();
  return scene;
}

// Devices 10 to 13.
const std::string kFourDevices = [] {
  // Four destinations that differ only in the last octet of the device's identifier, set apart by
  // spaces. It is worked out at program start and used by kListTalks, which is initialised the
  // same way, so it has to stay above that table.
  std::string list;
  for (const char* device : {"0A", "0B", "0C", "0D"}) {
    list += std::string(list.empty() ? "" : " ") + "82 01 FE B4 00 00 00 00 B4 17 3B 3B 63 0C 02 00 00 " + device +
            " 21 05 10 82 05 E0";
  }
  return list;
}();

// Each step is an APDU from the peer with OBJECT for the object's identifier, or "+N", N seconds, or "raise" and
// "lower" for the input's value.
struct ListTalk {
  std::string_view name;
  // Its identifier replaces OBJECT in the steps, so a talk does not spell it out and cannot
  // disagree with the object it is meant for.
  BACnetObjectIdentifier object;
  std::vector<std::string> steps;
};

// In the first talk the list grows from two entries to four and Device 8 is then taken out. The
// second removal asks for the same entry when it is gone, so that the refusal is swept as well.
// The raise and lower after it report to the recipients that remain.
const ListTalk kListTalks[] = {
    {"Notification Class: its Recipient_List written, read, added to and taken from",
     kClassObject,
     {"00 05 01 0F 0C OBJECT 19 66 3E " + std::string(kTwoDestinations) + " 3F", "00 05 02 0C 0C OBJECT 19 66",
      "00 05 03 08 0C OBJECT 19 66 3E " + std::string(kRecipientList) + " 3F",
      "00 05 04 09 0C OBJECT 19 66 3E " + std::string(kDestinationOfDevice8) + " 3F",
      "00 05 05 09 0C OBJECT 19 66 3E " + std::string(kDestinationOfDevice8) + " 3F", "raise", "lower"}},
    {"Notification Forwarder: an alarm of its own device and one from a peer forwarded",
     kForwarder,
     {"raise", std::string(kPeersAlarm), "+1", "lower", "+1", "+1"}},
    {"Notification Forwarder: its lists written, read, taken from, and its subscriptions aged",
     kForwarder,
     {"00 05 06 0F 0C OBJECT 19 66 3E " + std::string(kRecipientList) + " 3F",
      "00 05 07 0F 0C OBJECT 1A 01 D8 3E " + std::string(kSubscriptions) + " 3F", "00 05 08 0E 0C OBJECT 1E 09 08 1F",
      "00 05 09 09 0C OBJECT 1A 01 D8 3E 0E 0C 02 00 00 09 0F 19 02 29 00 39 0A 3F",
      "00 05 0A 09 0C OBJECT 19 66 3E " + std::string(kDestinationOfDevice8) + " 3F",
      // More devices than it has bound so far.
      "00 05 0B 0F 0C OBJECT 19 66 3E " + kFourDevices + " 3F", "+61", "+61", "+61"}},
};

void PlayListTalk(ReportingScene& scene, const ListTalk& talk) {
  FakeHost& host = *scene.host;
  for (const std::string& step : talk.steps) {
    if (step.starts_with('+')) {
      // Skips the "+" and reads the digits in place, which a std::string allows as it is
      // terminated. Three steps of "+61" pass 183 seconds, more than the two minutes of the
      // shorter subscription.
      host.Advance(std::strtoull(step.c_str() + 1, nullptr, 10));
    } else if (step == "raise" || step == "lower") {
      // The same two values as in the transitions above: 60.0 is off-normal and 20.0 is normal.
      Change(host, PropertyId::presentValue, step == "raise" ? 60.0f : 20.0f);
    } else {
      Hear(host, [&] {
        // The steps are shared by all runs, so the identifier is put into a copy. Hear calls this
        // during its pause, which covers the copying too.
        std::string apdu = step;
        // Replaces the first OBJECT alone, so a step may hold one at most. A step without it, such
        // as the peer's alarm, is sent as it stands.
        if (const size_t at = apdu.find("OBJECT"); at != std::string::npos) apdu.replace(at, 6, IdHex(talk.object));
        return std::vector<std::string>{apdu};
      });
    }
  }
}

// Its renumbering, its device's, and its deletion.
void RenumberAndDelete(ReportingScene& scene, BACnetObjectIdentifier object) {
  // Notification Class 5 becomes 15 and Notification Forwarder 1 becomes 11. The deletion has to
  // use this new identifier, since the old one no longer names the object.
  const BACnetObjectIdentifier renumbered(object.GetObjectType(), object.GetInstance() + 10);
  scene.device->UpdateObjectIdentifier(object, renumbered);
  scene.host->stack.UpdateDeviceInstance(FakeHost::kDevice, FakeHost::kDevice + 1);
  // Lets the stack work off the renumbering before the object is deleted, so that the two are
  // swept as separate steps.
  scene.host->Run();
  scene.device->DeleteObject(renumbered);
  scene.host->Run();
}

// The device itself, process 3, told of every transition at any time.
const std::string kOwnDevice =
    "82 01 FE B4 00 00 00 00 B4 17 3B 3B 63 0C " + IdHex(FakeHost::kDeviceObject) + " 21 03 10 82 05 E0";

// The forwarding scene, whose Notification Forwarder 1 forwards to its own device, where Notification Forwarder 2
// takes what process 3 is sent and forwards it to Device 8.
std::shared_ptr<ReportingScene> MakeInDeviceHopScene() {
  // Replaces the list of Forwarder 1 by the device itself, so what it forwards comes back into the
  // same device and has to be taken up by Forwarder 2.
  auto scene = MakeForwardingScene();
  const FailingAllocator::Pause pause;
  constexpr BACnetObjectIdentifier kSecond{ObjectType::notificationForwarder, 2};
  scene->device->AddObjectWithState<BACnetStackNotificationForwarder>(kSecond.GetInstance());
  scene->Allow(kSecond, {PropertyId::recipientList, PropertyId::processIdentifierFilter});
  EXPECT_EQ(scene->host->Write(kForwarder, PropertyId::recipientList, kOwnDevice), "ok");
  EXPECT_EQ(scene->host->Write(kSecond, PropertyId::recipientList, kDestinationOfDevice8), "ok");
  // 21 03 is process 3, the one named in kOwnDevice. The two have to agree, or the second
  // forwarder lets the notification pass by.
  EXPECT_EQ(scene->host->Write(kSecond, PropertyId::processIdentifierFilter, "21 03"), "ok");
  scene->host->Run();
  scene->host->TakeSent();
  return scene;
}

TEST_F(OutOfMemoryOfReporting, NotificationLists) {
  std::vector<Operation> operations;
  for (const ListTalk& talk : kListTalks) {
    // The talk is captured by reference, which is sound because kListTalks lasts as long as the
    // program and the loop variable refers to its element.
    operations.push_back({std::string(talk.name), [&talk] {
                            auto scene = MakeForwardingScene();
                            return Trial{[scene, &talk] { PlayListTalk(*scene, talk); }};
                          }});
  }
  operations.push_back({"Notification Forwarder: an alarm handed to another forwarder of its device", [] {
                          auto scene = MakeInDeviceHopScene();
                          return Trial{[scene] {
                            Change(*scene->host, PropertyId::presentValue, 60.0f);
                            // Gives the device a second in which the hop from one forwarder to the
                            // other can be finished, before the return to normal starts another.
                            scene->host->Advance(1);
                            Change(*scene->host, PropertyId::presentValue, 20.0f);
                            scene->host->Advance(1);
                          }};
                        }});
  // The Notification Class tells the device itself, whose forwarder takes what process 3 is sent.
  operations.push_back({"Notification Forwarder: an alarm to its own device forwarded", [] {
                          auto scene = MakeForwardingScene();
                          {
                            const FailingAllocator::Pause pause;
                            // Takes the peer and Device 7 off the class's list, leaving the device
                            // itself as its sole recipient. The filter below has to name the same
                            // process 3 for the forwarder to take the notification.
                            EXPECT_EQ(scene->host->Write(kClassObject, PropertyId::recipientList, kOwnDevice), "ok");
                            EXPECT_EQ(scene->host->Write(kForwarder, PropertyId::processIdentifierFilter, "21 03"),
                                      "ok");
                            scene->host->Run();
                            scene->host->TakeSent();
                          }
                          return Trial{[scene] {
                            Change(*scene->host, PropertyId::presentValue, 60.0f);
                            scene->host->Advance(1);
                          }};
                        }});
  // The object type's number goes into the name to tell the two operations apart: 15 for the
  // Notification Class, for example. Neither object is the scene's reporting one, so that pointer
  // is not affected by the deletion.
  for (const BACnetObjectIdentifier object : {kClassObject, kForwarder}) {
    operations.push_back({"object type " + std::to_string(static_cast<unsigned>(object.GetObjectType())) +
                              " renumbered with its device, and deleted",
                          [object] {
                            auto scene = MakeForwardingScene();
                            return Trial{[scene, object] { RenumberAndDelete(*scene, object); }};
                          }});
  }
  Sweep([&] { return operations; });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep

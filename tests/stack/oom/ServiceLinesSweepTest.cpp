// The refusals of the services' messages, of the APDUs that carry them and of the processors that answer them, each
// made where the hub limits the lines that peers drive: the line that a refusal writes then takes memory of the log,
// and with that memory failing it is written all the same. Each refusal answers and leaves its value as it does with
// no failure. And a notification's record copied whole, or not at all, whatever memory its copy could not have.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/apdu/Pdus.h"
#include "stack/application/ServiceContext.h"
#include "stack/application/processors/answers/ReadAckProcessors.h"
#include "stack/application/processors/properties/ReadResultBudget.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/encoding/BACnetStackErrorContainer.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/BACnetPrimitiveREAL.h"
#include "stack/network/BACnetNetworkParameters.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/Refusals.h"
#include "stack/oom/Sweep.h"
#include "stack/services/cov/BACnetCOVNotificationMultipleRequest.h"
#include "stack/services/cov/BACnetCOVNotificationRequest.h"
#include "stack/services/cov/BACnetCovValue.h"
#include "stack/services/device/BACnetDeviceCommunicationControlRequest.h"
#include "stack/services/discovery/BACnetWhoIsRequest.h"
#include "stack/services/errors/BACnetErrorBase.h"
#include "stack/services/events/BACnetEventNotificationRequest.h"
#include "stack/services/events/BACnetStackEventNotificationParameters.h"
#include "stack/services/properties/BACnetReadPropertyACK.h"
#include "stack/services/properties/BACnetReadPropertyRequest.h"
#include "stack/transaction/BACnetStackRespondingStateMachineCurrentState.h"
#include "support/FakeHost.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

// Makes calls that the stack refuses, once unhindered and then under Sweep, and checks that the
// answer and what is left behind stay the same. A table row becomes a Refused; OperationOf runs it
// once to record its text, then gives Sweep a factory whose trials each start from a fresh value.
// A trial has a run and a check, which share the value and the answer through shared pointers, and
// the check gives an empty text when all went well. The copied record has its own operation, since
// there a missing copy can be a right outcome.
class ServiceLinesSweep : public OutOfMemory {};

// One more than kNoInstance and so the smallest number above it: the refusals are tried right at
// the edge of the range, where a comparison that is off by one would show.
constexpr uint32_t kBeyondInstances = BACnetObjectIdentifier::kNoInstance + 1;

// What a value shows of itself: its flag, its octets and, where it renders, its marks.
template <class T>
std::string StateOf(const T& value) {
  // The branch not taken is discarded when the template is instantiated, so a type that does not
  // render needs no ShownBy. Such a type puts its flag before its octets, so that two values with
  // the same octets but another validity do not compare equal.
  if constexpr (std::is_base_of_v<IRenderable, T>) {
    return ShownBy(value);
  } else {
    return (value.IsValid() ? "valid " : "invalid ") + ToHex(EncodingOf(value));
  }
}

// One refusal: `make` builds what it is made on, with every allocation succeeding; `call` makes it and answers a
// number; `state` tells what the call left. Each runs alone, so that its line is the first of its kind.
template <class T>
struct Refused {
  // The last argument may be left out of a table's row, which leaves `state` empty. Inside the
  // initializers the names mean the parameters, so each move takes from the argument and not from
  // the member being made.
  Refused(std::string name, std::function<std::shared_ptr<T>()> make, std::function<int64_t(T&)> call,
          std::function<std::string(const T&)> state = {})
      : name(std::move(name)), make(std::move(make)), call(std::move(call)), state(std::move(state)) {}

  std::string name;
  std::function<std::shared_ptr<T>()> make;
  std::function<int64_t(T&)> call;
  std::function<std::string(const T&)> state;  // none for StateOf

  // The row's own `state` comes first, even for a type that has IsValid. A type with neither gives
  // an empty text, and then the answer alone would be compared; a row on such a type has to bring
  // its own `state`.
  std::string Shown(const T& value) const {
    if (state) return state(value);
    if constexpr (requires { value.IsValid(); }) {
      return StateOf(value);
    } else {
      return {};
    }
  }
};

// Turns a row into an operation in two stages: the expected text is taken here, at once, and the
// trials are made later, when the returned function is called. The expected text is thus what the
// code does with no failure, not a constant that has to be kept in step with it.
template <class T>
Operation OperationOf(const Refused<T>& refused) {
  std::string whole;
  {
    // The scope ends the life of this first value before a trial begins, so nothing that the first
    // call left in it reaches a later one. The text is the answer, a space and the state: an
    // answer of 0 with an empty state reads "0 ".
    const std::shared_ptr<T> value = refused.make();
    const int64_t answer = refused.call(*value);
    whole = std::to_string(answer) + " " + refused.Shown(*value);
  }
  // The row and its text are captured by copy, because the table that `refused` refers to is a
  // temporary of the caller and is gone by the time that trials are made.
  return {refused.name, [refused, whole] {
            // The value is made before the Trial is returned and outside its run, so the
            // allocations of `make` are not among those of the call under test. A fresh one is
            // made for each trial, as a refusal may change what it is made on.
            std::shared_ptr<T> value = refused.make();
            auto answer = std::make_shared<int64_t>();
            // The lambda copies the pointers and not what they point to, so the number written
            // here is the one that the check reads afterwards.
            return Trial{[=] { *answer = refused.call(*value); },
                         [=]() -> std::string {
                           // Built just as the expected text was, with the answer first; a change
                           // to the form of one must be made in the other, or each trial would be
                           // reported as different.
                           const std::string shown = std::to_string(*answer) + " " + refused.Shown(*value);
                           return shown == whole ? "" : "answered and left " + shown + " where it gives " + whole;
                         }};
          }};
}

// T is named by the callers, since it cannot be deduced from the nested braces of a table. Naming
// it also gives the rows' `auto&` lambdas their parameter type, through the std::function that
// they are turned into.
template <class T>
void Add(std::vector<Operation>& operations, const std::vector<Refused<T>>& table) {
  for (const Refused<T>& refused : table) operations.push_back(OperationOf(refused));
}

// Fits the `make` of a row as it is, with no lambda around it. For a std::optional it gives an
// empty one, which the row's call then fills.
template <class T>
std::shared_ptr<T> Made() {
  return std::make_shared<T>();
}

std::unique_ptr<BACnetAbstractSyntaxType> RealValue() {
  auto value = std::make_unique<BACnetAbstractSyntaxType>();
  EXPECT_TRUE(value->Emplace<BACnetPrimitiveREAL>(2.5f));
  return value;
}

// An acknowledgement of a read whose value is a REAL.
std::shared_ptr<BACnetReadPropertyACK> ReadAck() {
  auto ack = std::make_shared<BACnetReadPropertyACK>();
  EXPECT_TRUE(ack->SetReadPropertyACK(ObjectType::analogValue, 7, PropertyId::presentValue, RealValue()));
  return ack;
}

// An APDU, and what is handed to it.
template <class Pdu, class Given>
struct Handing {
  Pdu pdu;
  // Stays set when the call does not take it; StateOfHanding reads the outcome from this pointer.
  std::unique_ptr<Given> given;
};

// std::move is no more than a cast, so the pointer is empty afterwards just where the callee
// really took it. A row that hands over nothing starts with a null pointer and reads " taken" in
// any case; there the answer and the PDU's own state carry the check.
template <class Pdu, class Given>
std::string StateOfHanding(const Handing<Pdu, Given>& handing) {
  return StateOf(handing.pdu) + (handing.given ? " kept" : " taken");
}

// Refusals made by setters and by constructors. A setter is called on a default-made message and T
// is the message itself; a constructor's refusal needs T to be a std::optional, because the object
// may not exist before the call.
std::vector<Operation> MessageRefusals() {
  std::vector<Operation> operations;
  Add<BACnetConfirmedCOVNotificationMultipleRequest>(
      operations,
      {{"COV-multiple notification from a device beyond the instances",
        Made<BACnetConfirmedCOVNotificationMultipleRequest>,
        [](auto& request) -> int64_t { return request.SetCOVNotificationMultipleRequest(1, kBeyondInstances, 60); }},
       {"COV-multiple notification stamped before 1970", Made<BACnetConfirmedCOVNotificationMultipleRequest>,
        [](auto& request) -> int64_t { return request.SetCOVNotificationMultipleRequest(1, 5, 60, -1, 0); }},
       {"COV-multiple notification's timestamp before 1970", Made<BACnetConfirmedCOVNotificationMultipleRequest>,
        [](auto& request) -> int64_t { return request.SetTimestamp(-1, 0); }}});
  Add<BACnetUnconfirmedCOVNotificationRequest>(
      operations,
      {{"COV notification from a device beyond the instances", Made<BACnetUnconfirmedCOVNotificationRequest>,
        [](auto& request) -> int64_t {
          return request.SetCOVNotificationRequest(1, kBeyondInstances, ObjectType::analogValue, 1, 60);
        }},
       {"COV notification of an object beyond the instances", Made<BACnetUnconfirmedCOVNotificationRequest>,
        [](auto& request) -> int64_t {
          return request.SetCOVNotificationRequest(1, 5, ObjectType::analogValue, kBeyondInstances, 60);
        }}});
  // Were T the value itself, `make` would already run the constructor, outside the call under
  // test. An empty optional puts the construction, and the refusal in it, inside the call; the
  // answer is then the flag of what was constructed.
  Add<std::optional<BACnetCovValue>>(operations,
                                     {{"COV value made without a value", Made<std::optional<BACnetCovValue>>,
                                       [](auto& value) -> int64_t {
                                         value.emplace(PropertyId::presentValue, nullptr);
                                         return value->IsValid();
                                       },
                                       [](const auto& value) { return ShownBy(value); }}});
  // The enumeration is initialized from a plain number, which the language allows without naming
  // an enumerator; 9 lies past the three values that the service defines, 0 to 2.
  Add<BACnetDeviceCommunicationControlRequest>(
      operations, {{"DeviceCommunicationControl with an enable-disable beyond its values",
                    Made<BACnetDeviceCommunicationControlRequest>,
                    [](auto& request) -> int64_t { return request.SetEnableDisable(EnableDisable{9}); }}});
  // Each row can be refused for one kind of reason. With 9 and 2 both limits are within the
  // instances and just their order is wrong. The second row puts both limits beyond the instances,
  // since a smaller high limit would make them reversed as well. The third keeps the low limit at
  // 2, so that the high one alone is out of range.
  Add<BACnetWhoIsRequest>(
      operations,
      {{"Who-Is whose limits are reversed", Made<BACnetWhoIsRequest>,
        [](auto& request) -> int64_t { return request.SetDeviceInstanceRangeLimits(9, 2); }},
       {"Who-Is whose low limit is beyond the instances", Made<BACnetWhoIsRequest>,
        [](auto& request) -> int64_t {
          return request.SetDeviceInstanceRangeLimits(kBeyondInstances, kBeyondInstances);
        }},
       {"Who-Is whose high limit is beyond the instances", Made<BACnetWhoIsRequest>,
        [](auto& request) -> int64_t { return request.SetDeviceInstanceRangeLimits(2, kBeyondInstances); }}});
  // The same reversed limits as above, now given to the constructor, which has no result to
  // return; the refusal can be read from IsValid alone.
  Add<std::optional<BACnetWhoIsRequest>>(operations,
                                         {{"Who-Is made with reversed limits", Made<std::optional<BACnetWhoIsRequest>>,
                                           [](auto& request) -> int64_t {
                                             request.emplace(9, 2);
                                             return request->IsValid();
                                           },
                                           [](const auto& request) { return ShownBy(request); }}});
  Add<BACnetReadPropertyRequest>(operations, {{"ReadProperty of an object beyond the instances",
                                               Made<BACnetReadPropertyRequest>, [](auto& request) -> int64_t {
                                                 return request.SetReadPropertyRequest(ObjectType::analogValue,
                                                                                       kBeyondInstances,
                                                                                       PropertyId::presentValue);
                                               }}});
  Add<std::optional<BACnetReadPropertyRequest>>(
      operations,
      {{"ReadProperty made for an object beyond the instances", Made<std::optional<BACnetReadPropertyRequest>>,
        [](auto& request) -> int64_t {
          request.emplace(ObjectType::analogValue, kBeyondInstances, PropertyId::presentValue);
          return request->IsValid();
        },
        [](const auto& request) { return ShownBy(request); }}});
  return operations;
}

// The fixed part of a read's acknowledgement encoded into `room` octets; the answer is the length and the abort that
// the refusal recorded.
int64_t PrologueInto(const BACnetReadPropertyACK& ack, size_t room) {
  // The room is the size of the vector, as the encoder is handed the vector already sized. A room
  // of 0 makes it empty.
  std::vector<uint8_t> output;
  {
    // Sizing the buffer belongs to the test and not to the encoder: without the pause a failure
    // could strike here, before the refusal is reached. The scope ends the pause ahead of the
    // encoding, which has to meet the failures.
    const FailingAllocator::Pause pause;
    output.resize(room);
  }
  BACnetStackErrorContainer error;
  const size_t used = ack.EncodeFixedPrologue(output, error);
  // Packs two results into one number: the length in thousands, and below it the abort reason plus
  // one, or 0 where no error was set. A length of 12 without an error gives 12000; a length of 0
  // with abort reason 4 gives 5. The added one keeps reason 0 apart from no error. A reason takes
  // one octet in an Abort PDU, so it does not reach the thousands.
  return static_cast<int64_t>(used) * 1000 + (error.IsSet() ? static_cast<int64_t>(error.GetAbortReason()) + 1 : 0);
}

std::vector<Operation> ApduAndProcessorRefusals() {
  std::vector<Operation> operations;
  // The last row's room of 7 is the exact size of the two identifiers: the object identifier takes
  // a tag and four octets, the property identifier a tag and one octet, 5 + 2 = 7. Nothing is left
  // for the opening tag of the value. The two rows with 64 have room to spare, so there the state
  // of the acknowledgement is what is refused, not the size.
  Add<BACnetReadPropertyACK>(operations,
                             {{"a read's acknowledgement encoded into no room", ReadAck,
                               [](const BACnetReadPropertyACK& ack) { return PrologueInto(ack, 0); }},
                              {"a read's acknowledgement that is not valid encoded", Made<BACnetReadPropertyACK>,
                               [](const BACnetReadPropertyACK& ack) { return PrologueInto(ack, 64); }},
                              {"a read's acknowledgement whose value was taken encoded",
                               [] {
                                 auto ack = ReadAck();
                                 // The acknowledgement is first made whole and then has its value
                                 // replaced by none, so it keeps its identifiers, unlike the
                                 // default-made one of the row before.
                                 ack->SetPropertyValueAndTakeControl(nullptr);
                                 return ack;
                               },
                               [](const BACnetReadPropertyACK& ack) { return PrologueInto(ack, 64); }},
                              {"a read's acknowledgement encoded into room for its identifiers alone", ReadAck,
                               [](const BACnetReadPropertyACK& ack) { return PrologueInto(ack, 7); }}});

  using AckHanding = Handing<BACnetComplexACKPDU, BACnetConfirmedServiceACK>;
  // The first row hands a null pointer, the second an acknowledgement made without any fields.
  // Both go through the same call, and the state tells whether the object stayed with the caller.
  Add<AckHanding>(operations, {{"a Complex-ACK handed no acknowledgement", Made<AckHanding>,
                                [](AckHanding& handing) -> int64_t {
                                  return handing.pdu.SetServiceAckAndTakeControl(std::move(handing.given));
                                },
                                StateOfHanding<BACnetComplexACKPDU, BACnetConfirmedServiceACK>},
                               {"a Complex-ACK handed an acknowledgement that is not valid",
                                [] {
                                  auto handing = std::make_shared<AckHanding>();
                                  handing->given = std::make_unique<BACnetReadPropertyACK>();
                                  return handing;
                                },
                                [](AckHanding& handing) -> int64_t {
                                  return handing.pdu.SetServiceAckAndTakeControl(std::move(handing.given));
                                },
                                StateOfHanding<BACnetComplexACKPDU, BACnetConfirmedServiceACK>}});

  using RequestHanding = Handing<BACnetUnconfirmedRequestPDU, BACnetUnconfirmedServiceRequest>;
  // The same pair of cases as for the Complex-ACK, on the PDU that carries unconfirmed requests.
  Add<RequestHanding>(operations, {{"an Unconfirmed-Request handed no request", Made<RequestHanding>,
                                    [](RequestHanding& handing) -> int64_t {
                                      return handing.pdu.SetServiceRequestAndTakeControl(std::move(handing.given));
                                    },
                                    StateOfHanding<BACnetUnconfirmedRequestPDU, BACnetUnconfirmedServiceRequest>},
                                   {"an Unconfirmed-Request handed a request that is not valid",
                                    [] {
                                      auto handing = std::make_shared<RequestHanding>();
                                      handing->given = std::make_unique<BACnetUnconfirmedCOVNotificationRequest>();
                                      return handing;
                                    },
                                    [](RequestHanding& handing) -> int64_t {
                                      return handing.pdu.SetServiceRequestAndTakeControl(std::move(handing.given));
                                    },
                                    StateOfHanding<BACnetUnconfirmedRequestPDU, BACnetUnconfirmedServiceRequest>}});

  // No `state` is given, so the PDU is shown by StateOf; a refused insertion that still changed
  // the PDU would alter that text.
  Add<BACnetErrorPDU>(operations,
                      {{"an Error PDU handed no error", Made<BACnetErrorPDU>,
                        [](BACnetErrorPDU& pdu) -> int64_t { return pdu.InsertErrorAndTakeOwnership(nullptr, 3); }}});

  Add<BACnetStackRespondingStateMachineCurrentState>(
      operations, {{"a responding transaction handed no packet", Made<BACnetStackRespondingStateMachineCurrentState>,
                    [](BACnetStackRespondingStateMachineCurrentState& state) -> int64_t {
                      // Given a null pointer, so there is no packet whose owner could be in doubt;
                      // the check looks at the transaction's `requestPacket` to see whether
                      // anything was stored.
                      return state.InsertIncomingPacketAndTakeOwnership(nullptr);
                    },
                    [](const BACnetStackRespondingStateMachineCurrentState& state) {
                      return std::string(state.requestPacket ? "a packet" : "no packet");
                    }}});

  // Process is called on the class and needs no object, so an int fills the place of T. The answer
  // is fixed at 0 and the state is empty, which makes the expected text "0 " whatever the call
  // does: this row asks that the call comes back from a null acknowledgement while memory fails.
  Add<int>(operations, {{"an AuditLogQuery acknowledgement that does not exist", Made<int>,
                         [](int&) -> int64_t {
                           BACnetAuditLogQueryAckProcessor::Process(nullptr);
                           return 0;
                         },
                         [](const int&) { return std::string(); }}});
  return operations;
}

// A ReadPropertyMultiple's budget in a device of its own, which sends an answer in two segments at most.
struct Budget {
  // The segment limit is set before the budget is made from the context. The context is given this
  // object's own `parameters` and `error`, so a Budget is made in place on the heap and is not
  // moved afterwards.
  Budget() : host(std::make_unique<FakeHost>()) {
    BACnetDBDevice& device = host->AddIpDevice();
    device.GetSegmentationSettings().maxSegmentsToTransmit = 2;
    BACnetDataLink* link = host->stack.GetDataLinkLayer().FindDataLinkForNetworkPort(FakeHost::kIpPort);
    EXPECT_TRUE(link);
    context.emplace(ServiceContext{host->callbacks, device, *link, parameters, error});
    budget.emplace(*context, 480);
  }

  // Declared first and so destroyed last: members go in the reverse of their order, the budget
  // before its context, and both before the error, the parameters and the host that they were made
  // from.
  std::unique_ptr<FakeHost> host;
  BACnetNetworkParameters parameters;
  BACnetStackErrorContainer error;
  std::optional<ServiceContext> context;
  std::optional<ReadResultBudget> budget;
};

std::vector<Operation> BudgetRefusals() {
  std::vector<Operation> operations;
  // 2000 is more than twice the 480 that the budget was made with, and the device sends two
  // segments at most. The state is read from the error and not from the budget, since the refusal
  // is recorded there.
  Add<Budget>(operations, {{"a ReadPropertyMultiple's answer encoded beyond its budget", Made<Budget>,
                            [](Budget& budget) -> int64_t { return budget.budget->CheckEncoded(2000); },
                            [](const Budget& budget) {
                              return std::to_string(budget.error.IsSet()) + " " +
                                     std::to_string(static_cast<int>(budget.error.GetAbortReason()));
                            }}});
  return operations;
}

// The record of an out-of-range alarm's transition, with a text longer than a string keeps in itself and its event
// values.
std::shared_ptr<const BACnetStackEventNotificationParameters> AlarmRecord() {
  // The notification is decoded just to obtain event values of the right kind; the other fields of
  // the record are set by hand below and need not agree with it.
  BACnetUnconfirmedEventNotificationRequest alarm;
  BACnetStackErrorContainer error;
  EXPECT_NE(alarm.Decode(Hex("09 01 1C 02 00 00 04 2C 00 00 00 02 3E 19 10 3F 49 04 59 64 69 05 7B 00 48 69 89 00 99 "
                             "01 A9 00 B9 03 CE 5E 0C 42 A0 33 33 1A 04 80 2C 3F 80 00 00 3C 42 A0 00 00 5F CF"),
                         error),
            0u);
  auto record = std::make_shared<BACnetStackEventNotificationParameters>();
  // A text of 100 characters is past what a std::string holds without allocating, so copying the
  // record has to ask for memory for the text, besides what the event values take.
  EXPECT_TRUE(record->SetFields(ObjectType::analogInput, 2, 0, 4, EventType::outOfRange, NotifyType::alarm,
                                EventState::highLimit, std::string(100, 'x'), CharacterSet::utf8, 0));
  // The record gets a copy of its own, because `alarm` owns the decoded parameters and ends with
  // this function.
  record->eventValues = CloneOf(*alarm.GetEventValues().GetNotificationParameters());
  return record;
}

// Looks at the text, the validity of the timestamp and the octets of the event values; a
// difference in another field of the record would pass unseen. Missing event values have words of
// their own, so a copy that lost them is told apart.
std::string ContentOf(const BACnetStackEventNotificationParameters& record) {
  return record.messageText + " " + std::to_string(record.timestamp.IsValid()) + " " +
         (record.eventValues ? ToHex(EncodingOf(*record.eventValues)) : "no event values");
}

// A record copied as a message generator copies one to send it without its text: whole, or not at all.
Operation RecordCopied() {
  // One record serves as the source of all trials, which is sound as it is const and a copy leaves
  // it alone. The expected text is read from the source itself, so no first copy is needed.
  const auto record = AlarmRecord();
  const std::string whole = ContentOf(*record);
  return {"a transition's record copied", [record, whole] {
            // A unique_ptr cannot be captured by copy in both lambdas, so it is held in a shared
            // one: the run puts the copy there and the check finds it. It is null until the copy
            // is made.
            auto copy = std::make_shared<std::unique_ptr<BACnetStackEventNotificationParameters>>();
            return Trial{[=] { *copy = TryMake<BACnetStackEventNotificationParameters>(*record); },
                         [=]() -> std::string {
                           // A missing copy is an error just where IsRunWhole() holds; otherwise
                           // it is the "not at all" that is allowed. A copy that does exist gets
                           // no such allowance and must match in full.
                           if (!*copy) return IsRunWhole() ? "no copy" : "";
                           const std::string content = ContentOf(**copy);
                           return content == whole ? "" : "copied as " + content;
                         }};
          }};
}

TEST_F(ServiceLinesSweep, RecordOfATransitionCopied) {
  Sweep([] { return std::vector<Operation>{RecordCopied()}; });
}

// Sweep is handed a function and not a finished list, so the tables, and the first run of each row
// in them, are made when Sweep calls it.
TEST_F(ServiceLinesSweep, RefusalsUnderTheLimitOnPeersLines) {
  Sweep([] {
    std::vector<Operation> operations = MessageRefusals();
    // The returned vector lives until the loop ends, so its operations can be moved out rather
    // than copied with their names and captured rows.
    for (Operation& operation : ApduAndProcessorRefusals()) operations.push_back(std::move(operation));
    for (Operation& operation : BudgetRefusals()) operations.push_back(std::move(operation));
    return operations;
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep

// The questions that a device asks of event values, event notifications and the objects that report events, asked
// while the values are made and copied, each run once with each of its allocations failing in turn (or a share of
// them, chosen by the seed that the run prints): an arm of each event type, fault type and notification, a notification
// given each arm as its event values, the summaries of GetEventInformation, and an object's reliability with each
// fault algorithm. No exception may leave the stack, an answer is what it is with no failure wherever the value it is
// asked of was made whole, and a copy that memory could not hold leaves its target as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/Samples.h"
#include "stack/oom/Sweep.h"
#include "stack/reporting/ReportingFixture.h"
#include "stack/reporting/events/BACnetStackEventEnrollmentObject.h"
#include "stack/reporting/events/EventReportingProperties.h"
#include "stack/reporting/faults/BACnetFaultAlgorithm.h"
#include "stack/services/events/BACnetEventNotificationRequest.h"
#include "stack/services/events/BACnetGetEventInformationACK.h"
#include "stack/services/events/BACnetGetEventInformationRequest.h"
#include "stack/services/events/BACnetLifeSafetyOperationRequest.h"
#include "stack/services/events/BACnetStackEventNotificationParameters.h"
#include "stack/types/events/BACnetEventSummary.h"
#include "stack/types/events/BACnetPropertyStates.h"
#include "stack/types/events/event/BACnetEventParameter.h"
#include "stack/types/events/fault/BACnetFaultParameter.h"
#include "stack/types/events/fault/BACnetFaultParameterFaultOutOfRange.h"
#include "stack/types/events/notification/AnyValueArms.h"
#include "stack/types/events/notification/BACnetNotificationParameters.h"
#include "stack/types/events/notification/BACnetNotificationParametersExtended.h"
#include "stack/types/events/notification/NewValueArms.h"
#include "stack/types/events/notification/NotificationArms.h"
#include "support/FakeHost.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

class EventsDoorsSweep : public OutOfMemory {};

// Beyond the last event type and fault type that the standard gives.
constexpr uint8_t kTypeCodes = 32;

const BACnetTimeStamp kStamp(BACnetPrimitiveDATE(124, 5, 31, 5), BACnetPrimitiveTIME(12, 0, 0, 0));

// Event values

std::unique_ptr<BACnetAbstractSyntaxType> Holding(float number) {
  auto container = std::make_unique<BACnetAbstractSyntaxType>();
  container->Emplace<BACnetPrimitiveREAL>(number);
  return container;
}

// An arm of each event type that has one, filled where what it holds is asked for its dates and times.
std::vector<std::shared_ptr<const BACnetNotificationParametersBase>> EveryNotificationArm() {
  const FailingAllocator::Pause pause;
  std::vector<std::shared_ptr<const BACnetNotificationParametersBase>> arms;
  for (uint8_t type = 0; type < kTypeCodes; ++type) {
    std::shared_ptr<BACnetNotificationParametersBase> arm =
        BACnetNotificationParametersBase::BACnetNotificationParametersFactory(type);
    if (!arm) continue;
    if (auto* access = dynamic_cast<BACnetNotificationParametersAccessEvent*>(arm.get())) {
      access->accessEventTime = kStamp;
    } else if (auto* timer = dynamic_cast<BACnetNotificationParametersChangeOfTimer*>(arm.get())) {
      timer->updateTime = BACnetDateTime(1714564800, 0);
      timer->expirationTime = BACnetDateTime(1714564860, 0);
    } else if (auto* discrete = dynamic_cast<BACnetNotificationParametersChangeOfDiscreteValue*>(arm.get())) {
      EXPECT_TRUE(discrete->newValue.SetPrimitiveAndTakeControl(std::make_unique<BACnetPrimitiveUINT>(4u)));
    } else if (auto* failure = dynamic_cast<BACnetNotificationParametersCommandFailure*>(arm.get())) {
      failure->SetCommandValueAndTakeControl(Holding(21.5f));
      failure->SetStatusFlags(true, false, false, false);
      failure->SetFeedbackValueAndTakeControl(Holding(18.0f));
    } else if (auto* flags = dynamic_cast<BACnetNotificationParametersChangeOfStatusFlags*>(arm.get())) {
      flags->SetPresentValueAndTakeControl(Holding(21.5f));
      flags->SetReferencedFlags(true, false, false, false);
    } else if (auto* extended = dynamic_cast<BACnetNotificationParametersExtended*>(arm.get())) {
      extended->SetVendorId(7);
      extended->SetExtendedEventType(3);
      auto parameter = std::make_unique<BACnetNotificationParametersExtendedParameter>();
      parameter->SetPrimitiveAndTakeControl(std::make_unique<BACnetPrimitiveREAL>(1.5f));
      EXPECT_TRUE(extended->InsertParameterAndTakeControl(std::move(parameter)));
    }
    arm->Revalidate();
    arms.push_back(std::move(arm));
  }
  return arms;
}

// What the sweep records of an answer, in room reserved before the trial, so that recording allocates nothing.
using Answers = std::vector<int64_t>;

Answers Room() {
  const FailingAllocator::Pause pause;
  Answers answers;
  answers.reserve(1024);
  return answers;
}

constexpr int64_t kNotAsked = -1;

void AddAnswersOfArm(const BACnetNotificationParametersBase* arm, Answers& answers) {
  if (!arm) {
    answers.insert(answers.end(), {kNotAsked, kNotAsked, kNotAsked});
    return;
  }
  const auto* discrete = dynamic_cast<const BACnetNotificationParametersChangeOfDiscreteValue*>(arm);
  answers.insert(answers.end(), {static_cast<int64_t>(arm->GetEventType()), arm->HasOutOfRangeDateOrTime(),
                                 discrete ? discrete->newValue.HasValidPrimitive() : kNotAsked});
}

// What a notification answers of itself and of the event values that it holds.
void AddAnswersOfNotification(const BACnetEventNotificationRequest& request, Answers& answers) {
  answers.insert(answers.end(), {request.IsValid(), request.HasMessageText(), request.HasAckRequired(),
                                 request.HasFromState(), request.HasOutOfRangeDateOrTime(), request.HasEventValues()});
  AddAnswersOfArm(request.HasEventValues() ? request.GetEventValues().GetNotificationParameters() : nullptr, answers);
}

// A notification of a transition of Analog Input 1 to HIGH_LIMIT, with no event values yet.
std::shared_ptr<const BACnetUnconfirmedEventNotificationRequest> ANotification() {
  const FailingAllocator::Pause pause;
  auto notification = std::make_shared<BACnetUnconfirmedEventNotificationRequest>();
  EXPECT_TRUE(notification->SetUnconfirmedEventNotificationRequest({
      .processIdentifier = 1,
      .initiatingDevice = FakeHost::kDevice,
      .eventObjectType = ObjectType::analogInput,
      .eventObjectInstance = 1,
      .timestamp = kStamp,
      .notificationClass = 5,
      .priority = 100,
      .eventType = EventType::outOfRange,
      .messageText = "high",
      .notifyType = NotifyType::alarm,
      .ackRequired = true,
      .fromState = EventState::normal,
      .toState = EventState::highLimit,
  }));
  return notification;
}

// The arm asked, then given to a copy of the notification as its event values: whether the copy took it, and what
// the copy answers; and a copy of the record of a transition that holds the arm: whether it was made, and whether its
// event values are valid, which they are as the arm is, or kNotAsked when it holds none.
void GiveArm(const BACnetNotificationParametersBase& arm, const BACnetUnconfirmedEventNotificationRequest& notification,
             const BACnetStackEventNotificationParameters& record, Answers& answers) {
  AddAnswersOfArm(&arm, answers);
  BACnetNotificationParameters values;
  BACnetUnconfirmedEventNotificationRequest copy(notification);
  answers.push_back(values.SetNotificationParametersAndTakeControl(CloneOf(arm)) && copy.SetEventValues(values));
  AddAnswersOfNotification(copy, answers);
  BACnetStackEventNotificationParameters recordCopy;
  answers.push_back(recordCopy.Set(record));
  answers.push_back(recordCopy.eventValues ? static_cast<int64_t>(recordCopy.eventValues->IsValid()) : kNotAsked);
}

// A record of a transition for each arm, holding a copy of it.
std::shared_ptr<const std::vector<BACnetStackEventNotificationParameters>> RecordsOf(
    const std::vector<std::shared_ptr<const BACnetNotificationParametersBase>>& arms) {
  const FailingAllocator::Pause pause;
  auto records = std::make_shared<std::vector<BACnetStackEventNotificationParameters>>(arms.size());
  for (size_t index = 0; index < arms.size(); ++index) (*records)[index].eventValues = CloneOf(*arms[index]);
  return records;
}

// Each arm given to a copy of the notification: the copy holds it and answers as it does with no failure, or it says
// that it could not and answers as the notification without event values does.
Operation NotificationGivenEachArm() {
  const auto arms = EveryNotificationArm();
  const auto notification = ANotification();
  const auto records = RecordsOf(arms);
  auto expected = std::make_shared<Answers>(Room());
  auto without = std::make_shared<Answers>(Room());
  {
    const FailingAllocator::Pause pause;
    for (size_t index = 0; index < arms.size(); ++index) {
      GiveArm(*arms[index], *notification, (*records)[index], *expected);
    }
    AddAnswersOfNotification(*notification, *without);
  }
  return {"a notification given the event values of each event type, and asked what it holds",
          [arms, notification, records, expected, without] {
            auto answers = std::make_shared<Answers>(Room());
            return Trial{
                [=] {
                  for (size_t index = 0; index < arms.size(); ++index) {
                    GiveArm(*arms[index], *notification, (*records)[index], *answers);
                  }
                },
                [=]() -> std::string {
                  if (answers->size() != expected->size()) return "answered for too few arms";
                  const size_t stride = expected->size() / arms.size();
                  for (size_t at = 0; at < answers->size(); at += stride) {
                    const auto answer = answers->begin() + static_cast<ptrdiff_t>(at);
                    const auto whole = expected->begin() + static_cast<ptrdiff_t>(at);
                    // The copy of the record holds event values as valid as the arm, or none.
                    const auto record = answer + static_cast<ptrdiff_t>(stride) - 2;
                    const auto wholeRecord = whole + static_cast<ptrdiff_t>(stride) - 2;
                    if (record[0] != wholeRecord[0] || (record[1] != wholeRecord[1] && record[1] != kNotAsked)) {
                      return "the record of event type " + std::to_string(whole[0]) + " was copied with " +
                             std::to_string(record[1]) + " where it gives " + std::to_string(wholeRecord[1]);
                    }
                    if (std::equal(answer, record, whole)) continue;
                    // Refused: the arm answers as it does, and the copy as the notification does.
                    const bool asRefused = answer[3] == 0 && std::equal(answer, answer + 3, whole) &&
                                           std::equal(answer + 4, record, without->begin());
                    if (asRefused) continue;
                    std::string shown;
                    for (size_t index = 0; index < stride; ++index) {
                      shown += std::to_string(answer[static_cast<ptrdiff_t>(index)]) + "/" +
                               std::to_string(whole[static_cast<ptrdiff_t>(index)]) + " ";
                    }
                    return "the arm of event type " + std::to_string(whole[0]) + " answered, where it gives: " + shown;
                  }
                  return {};
                }};
          }};
}

// The type of an arm of each event type and fault type, made fresh, and the four kinds of number at each end of a
// normal range: an arm that memory could not hold is not asked, and every other answers as it does.
void AskArmsOfEachType(Answers& answers) {
  for (uint8_t type = 0; type < kTypeCodes; ++type) {
    const auto event = BACnetEventParameterBase::BACnetEventParameterFactory(type);
    answers.push_back(event ? static_cast<int64_t>(event->GetEventType()) : kNotAsked);
    const auto fault = BACnetFaultParameterBase::BACnetFaultParameterFactory(type);
    answers.push_back(fault ? static_cast<int64_t>(fault->GetFaultType()) : kNotAsked);
  }
  BACnetFaultParameterFaultOutOfRange range;
  for (int kind = 0; kind < 4; ++kind) {
    BACnetFaultParameterFaultOutOfRangeValue& end = kind % 2 ? range.maxNormalValue : range.minNormalValue;
    const bool set = kind == 0   ? end.SetReal(1.5f)
                     : kind == 1 ? end.SetUnsigned(3)
                     : kind == 2 ? end.SetDouble(2.5)
                                 : end.SetInteger(-4);
    answers.insert(answers.end(), {set, end.IsReal(), end.IsUnsigned(), end.IsDouble(), end.IsInteger()});
  }
}

Operation ArmsOfEachType() {
  auto expected = std::make_shared<Answers>(Room());
  {
    const FailingAllocator::Pause pause;
    AskArmsOfEachType(*expected);
  }
  return {"an event and a fault arm of each type asked its type, and each number of a normal range", [expected] {
            auto answers = std::make_shared<Answers>(Room());
            return Trial{[=] { AskArmsOfEachType(*answers); },
                         [=]() -> std::string {
                           if (answers->size() != expected->size()) return "answered too few";
                           for (size_t index = 0; index < answers->size(); ++index) {
                             const int64_t answer = (*answers)[index];
                             if (answer != (*expected)[index] && answer != kNotAsked) {
                               return "answered " + std::to_string(answer) + " at " + std::to_string(index);
                             }
                           }
                           return {};
                         }};
          }};
}

// GetEventInformation

struct Summaries {
  BACnetEventSummary summary;
  BACnetEventSummary other;
  BACnetGetEventInformationRequest request;
  BACnetPropertyStates states;
  BACnetPropertyStates others;
};

std::shared_ptr<const Summaries> MakeSummaries() {
  const FailingAllocator::Pause pause;
  auto made = std::make_shared<Summaries>();
  using Summary = BACnetEventSummary;
  made->summary = Summary(
      ObjectType::analogInput, 1, EventState::highLimit, Summary::PerTransition<bool>{true, false, true},
      Summary::PerTransition<BACnetTimeStamp>{kStamp, BACnetTimeStamp::FromSequenceNumber(7), kStamp},
      NotifyType::alarm, Summary::PerTransition<bool>{true, true, true}, Summary::PerTransition<uint32_t>{3, 4, 5});
  made->other = Summary(ObjectType::binaryInput, 2, EventState::offnormal, Summary::PerTransition<bool>{},
                        Summary::PerTransition<BACnetTimeStamp>{kStamp, kStamp, kStamp}, NotifyType::event,
                        Summary::PerTransition<bool>{true, false, false}, Summary::PerTransition<uint32_t>{9, 9, 9});
  EXPECT_TRUE(made->summary.IsValid() && made->other.IsValid());
  ExpectDecodes(made->request, "0C 00 00 00 01");
  EXPECT_TRUE(made->states.SetEnumeratedValue(7, 1));
  EXPECT_TRUE(made->others.SetUnsignedIntegerValue(1));
  return made;
}

// The summaries inserted into an answer one by one, as a device does until one is refused, and the answer, the
// request and two property states measured and compared: the answer holds the summaries before the refused one.
void AskSummaries(const Summaries& made, Answers& answers) {
  BACnetGetEventInformationACK ack;
  if (ack.InsertEventSummary(made.summary)) ack.InsertEventSummary(made.other);
  answers.insert(answers.end(),
                 {static_cast<int64_t>(ack.GetEventSummaryCount()), static_cast<int64_t>(ack.GetMinimumMemoryCount()),
                  static_cast<int64_t>(made.request.GetMinimumMemoryCount()), made.states.IsEqual(made.states),
                  made.states.IsEqual(made.others), made.others.IsEqual(made.states)});
  for (const BACnetEventSummary* summary : {&made.summary, &made.other}) {
    const BACnetEventSummary* held = ack.GetEventSummary(summary == &made.summary ? 0 : 1);
    answers.insert(answers.end(), {static_cast<int64_t>(summary->GetMinimumMemoryCount()), summary->IsValid(),
                                   held ? held->IsEqual(*summary) : kNotAsked, summary->IsEqual(made.summary)});
  }
}

Operation SummariesOfAnAnswer() {
  const auto made = MakeSummaries();
  auto expected = std::make_shared<Answers>(Room());
  // What an answer with none, one or both of the summaries measures.
  auto lengths = std::make_shared<Answers>(Room());
  {
    const FailingAllocator::Pause pause;
    AskSummaries(*made, *expected);
    BACnetGetEventInformationACK ack;
    lengths->push_back(static_cast<int64_t>(ack.GetMinimumMemoryCount()));
    EXPECT_TRUE(ack.InsertEventSummary(made->summary));
    lengths->push_back(static_cast<int64_t>(ack.GetMinimumMemoryCount()));
  }
  return {"the summaries of events inserted into an answer to GetEventInformation, measured and compared",
          [made, expected, lengths] {
            auto answers = std::make_shared<Answers>(Room());
            return Trial{[=] { AskSummaries(*made, *answers); },
                         [=]() -> std::string {
                           // An answer that holds fewer summaries is shorter, and one that it lacks is not compared.
                           Answers fewer = *expected;
                           const int64_t held = answers->empty() ? 0 : (*answers)[0];
                           if (held < 2)
                             fewer[0] = held, fewer[1] = (*lengths)[held < 0 ? 0 : held], fewer[12] = kNotAsked;
                           if (held < 1) fewer[8] = kNotAsked;
                           if (*answers == fewer) return {};
                           std::string shown;
                           for (const int64_t answer : *answers) shown += std::to_string(answer) + " ";
                           return "answered " + shown;
                         }};
          }};
}

// A LifeSafetyOperation for one object and for all of them, decoded and asked whether it names an object.
Operation LifeSafetyOperations() {
  auto requests = std::make_shared<std::vector<std::vector<uint8_t>>>();
  requests->push_back(Hex("09 01 1C 00 61 62 63 29 01 3C 05 40 00 01"));
  requests->push_back(Hex("09 01 1C 00 61 62 63 29 01"));
  return {"a LifeSafetyOperation for one object and for every object decoded and asked for its object", [requests] {
            auto answers = std::make_shared<Answers>(Room());
            return Trial{[=] {
                           for (const std::vector<uint8_t>& octets : *requests) {
                             BACnetLifeSafetyOperationRequest request;
                             BACnetStackErrorContainer error;
                             const size_t used = request.Decode(octets, error);
                             answers->push_back(used == octets.size() ? request.HasObjectIdentifier() : kNotAsked);
                           }
                         },
                         [=]() -> std::string {
                           const Answers whole = {1, 0};
                           for (size_t index = 0; index < answers->size(); ++index) {
                             if ((*answers)[index] != whole[index] && (*answers)[index] != kNotAsked) {
                               return "request " + std::to_string(index) + " answered otherwise";
                             }
                           }
                           return {};
                         }};
          }};
}

// The objects that report events

// What a fault algorithm that `arm` configures answers of its parameters before and after, and what an Event
// Enrollment of Analog Input 1 that runs it answers of its reliability and its reference; kNotAsked where memory ran
// out before it could be asked.
void AskReliabilityWith(const BACnetFaultParameterBase* arm, Answers& answers) {
  constexpr size_t kAnswers = 16;
  const size_t start = answers.size();
  const auto finish = [&] { answers.resize(start + kAnswers, kNotAsked); };
  const FaultType type = arm ? arm->GetFaultType() : FaultType::none;
  auto algorithm = BACnetFaultAlgorithm::FaultAlgorithmFactoryByFaultType(type);
  if (!algorithm) return finish();
  answers.insert(answers.end(), {algorithm->AreFaultParametersUninitialized(), algorithm->IsPropertyReferenceValid()});
  if (arm && !algorithm->ApplyFaultParameters(*arm)) return finish();
  const BACnetDeviceObjectPropertyReference reference(ObjectType::analogInput, 1, PropertyId::presentValue, {},
                                                      FakeHost::kDevice);
  if (algorithm->HasPropertyReference() && !algorithm->SetAlgorithmPropertyReference(reference)) return finish();
  answers.insert(answers.end(), {algorithm->AreFaultParametersUninitialized(), algorithm->IsPropertyReferenceValid()});
  BACnetStackEventEnrollmentObject enrollment(reference);
  if (!enrollment.SetFaultAlgorithmAndTakeControl(std::move(algorithm))) return finish();
  auto event = TryMake<ScriptedAlgorithm<OutOfRangeBase>>();
  if (!event) return finish();
  enrollment.SetEventAlgorithmAndTakeControl(std::move(event));
  for (const Reliability firstStage : {Reliability::noFaultDetected, Reliability::overRange}) {
    answers.insert(answers.end(), {static_cast<int64_t>(enrollment.GetConfigurationReliability(firstStage)),
                                   static_cast<int64_t>(enrollment.GetReliability(firstStage, true)),
                                   static_cast<int64_t>(enrollment.GetReliability(firstStage, false)),
                                   enrollment.HasConfigurationError()});
  }
  answers.insert(answers.end(), {enrollment.ReferencesObject({ObjectType::analogInput, 1}),
                                 enrollment.ReferencesObject({ObjectType::analogInput, 2}),
                                 enrollment.ReferencesProperty({ObjectType::analogInput, 1}, PropertyId::presentValue),
                                 enrollment.ReferencesProperty({ObjectType::analogInput, 1}, PropertyId::statusFlags)});
  finish();
}

// Notification_Class, Event_Enable and Notify_Type written, with the wrong datatype and a value out of range: the
// result of each write that memory could make a value for, and what the properties hold after.
void AskWrittenReportingProperties(Answers& answers) {
  EventReportingProperties properties;
  BACnetStackErrorContainer error;
  const auto written = [&](PropertyId property, std::unique_ptr<BACnetObjectBase> value) {
    if (!value || !value->IsValid()) return answers.push_back(kNotAsked);
    const BACnetAbstractSyntaxType container(std::move(value));
    if (container.GetSize() == 0) return answers.push_back(kNotAsked);
    const PropertyResult result = properties.Write({property, {}, container, error});
    answers.push_back(result.IsServed() ? 0 : result.IsFailed() ? 1 : 2);
  };
  written(PropertyId::notificationClass, TryMake<BACnetPrimitiveUINT>(7u));
  written(PropertyId::notificationClass, TryMake<BACnetPrimitiveREAL>(8.0f));
  written(PropertyId::eventEnable, TryMake<BACnetEventTransitionBits>(true, false, true));
  written(PropertyId::eventEnable, TryMake<BACnetPrimitiveUINT>(1u));
  written(PropertyId::notifyType, TryMake<BACnetNotifyType>(NotifyType::event));
  written(PropertyId::notifyType, TryMake<BACnetPrimitiveENUM>(9u));
  written(PropertyId::notifyType, TryMake<BACnetPrimitiveBOOL>(true));
  written(PropertyId::description, TryMake<BACnetPrimitiveBOOL>(true));
  answers.insert(answers.end(),
                 {properties.notificationClass, properties.eventEnable[EventTransition::toOffnormal],
                  properties.eventEnable[EventTransition::toFault], static_cast<int64_t>(properties.notifyType)});
}

Operation ReliabilityWithEachFaultAlgorithm() {
  auto parameters = std::make_shared<std::vector<BACnetFaultParameter>>();
  auto expected = std::make_shared<Answers>(Room());
  {
    const FailingAllocator::Pause pause;
    for (const std::string_view hex : kFaultParameterSamples) parameters->push_back(Decoded<BACnetFaultParameter>(hex));
    for (const BACnetFaultParameter& each : *parameters) AskReliabilityWith(each.GetParameter(), *expected);
  }
  return {"the reliability of an Event Enrollment with each fault algorithm, and its reporting properties written",
          [parameters, expected] {
            auto answers = std::make_shared<Answers>(Room());
            auto writes = std::make_shared<Answers>(Room());
            return Trial{[=] {
                           for (const BACnetFaultParameter& each : *parameters) {
                             AskReliabilityWith(each.GetParameter(), *answers);
                           }
                           AskWrittenReportingProperties(*writes);
                         },
                         [=]() -> std::string {
                           if (answers->size() != expected->size()) return "answered for too few algorithms";
                           for (size_t index = 0; index < answers->size(); ++index) {
                             const int64_t answer = (*answers)[index];
                             if (answer != (*expected)[index] && answer != kNotAsked) {
                               return "answered " + std::to_string(answer) + " at " + std::to_string(index);
                             }
                           }
                           // Each write whose value memory could make answers as it does with no failure.
                           Answers whole = Room();
                           AskWrittenReportingProperties(whole);
                           const bool eachMade = std::ranges::count(*writes, kNotAsked) == 0;
                           if (!eachMade || *writes == whole) return {};
                           std::string shown;
                           for (size_t index = 0; index < whole.size() && index < writes->size(); ++index) {
                             shown += std::to_string((*writes)[index]) + "/" + std::to_string(whole[index]) + " ";
                           }
                           return "the writes of the reporting properties answered, where they give: " + shown;
                         }};
          }};
}

TEST_F(EventsDoorsSweep, QuestionsAskedOfEventValuesAndReportingObjects) {
  Sweep([] {
    return std::vector<Operation>{NotificationGivenEachArm(), ArmsOfEachType(), SummariesOfAnAnswer(),
                                  LifeSafetyOperations(), ReliabilityWithEachFaultAlgorithm()};
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep

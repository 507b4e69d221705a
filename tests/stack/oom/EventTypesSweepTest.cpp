// The event, fault and notification values, the property values and lists, on the paths where they allocate: their
// renderings, their clones, the decoding of the CHOICEs that hold their arms as members, and the comparison of write
// lists whose values one side holds encoded; and their refusals, made while the log holds its lines. Each runs once
// with each of its allocations failing in turn: what it answers is what it answers with no failure, or its refusal, and
// a value that says it is valid is whole.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/encoding/BACnetStackErrorContainer.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveREAL.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/log/BACnetStackLog.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/Refusals.h"
#include "stack/oom/Samples.h"
#include "stack/oom/Sweep.h"
#include "stack/types/events/BACnetEventSummary.h"
#include "stack/types/events/event/BACnetEventParameter.h"
#include "stack/types/events/event/BACnetEventParameterExtended.h"
#include "stack/types/events/fault/BACnetFaultParameter.h"
#include "stack/types/events/fault/BACnetFaultParameterFaultOutOfRange.h"
#include "stack/types/events/fault/FaultArms.h"
#include "stack/types/events/notification/AnyValueArms.h"
#include "stack/types/events/notification/BACnetNotificationParameters.h"
#include "stack/types/events/notification/BACnetNotificationParametersChangeOfReliability.h"
#include "stack/types/events/notification/BACnetNotificationParametersExtended.h"
#include "stack/types/events/notification/NewValueArms.h"
#include "stack/types/properties/BACnetObjectSpecifier.h"
#include "stack/types/properties/BACnetPropertyValue.h"
#include "stack/types/properties/lists/BACnetListOfWriteAccessSpecifications.h"
#include "stack/types/properties/lists/BACnetReadResult.h"
#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"
#include "stack/types/references/BACnetDeviceObjectReference.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

// Adds nothing to the OutOfMemory fixture; the class exists so that the tests below form a suite
// of their own under this name.
class EventTypesSweep : public OutOfMemory {};

// The names and tags of the elements that a rendering hands over.
std::string ElementsOf(const RenderElementList& elements) {
  // Gives one line of text to compare renderings by: elements "a" with tag 0 and "b" with tag 1
  // give "a/0 b/1 ". A missing, extra, renamed, retagged or reordered element changes it. The
  // value inside an element is not part of it, so two renderings that differ in values alone
  // compare equal.
  std::string names;
  for (const RenderElement& element : elements)
    names += element.name + "/" + std::to_string(element.contextTagNumber) + " ";
  // An empty list gives an empty text, which Rendering relies on to notice a value that hands
  // nothing over.
  return names;
}

// Its elements: those of a rendering with no failure, or a refusal.
template <class T>
Operation Rendering(std::string name, std::shared_ptr<const T> value) {
  // The rendering to compare with is made here, while the operation is being built, and not inside
  // a trial. Just its text goes into the closures, since `whole` ends with this function.
  RenderElementList whole;
  EXPECT_TRUE(value->GetElements(whole)) << name;
  const std::string expected = ElementsOf(whole);
  // Were the expected text empty, a call that answered true but handed over nothing would match
  // it, and the trial could not tell a lost rendering from a good one.
  EXPECT_FALSE(expected.empty()) << name;
  // The second member makes a new trial each time it is called, with an empty list and a false
  // answer, so nothing left by one run reaches the next. Both closures of a trial hold the same
  // shared pointers: the first fills them and the second judges them. An empty text from the
  // second means that the trial passed.
  return {"Rendering of " + name, [value, expected] {
            auto elements = std::make_shared<RenderElementList>();
            auto answer = std::make_shared<bool>(false);
            return Trial{[=] { *answer = value->GetElements(*elements); },
                         [=]() -> std::string {
                           // The text is built after the rendering has ended, in the judging
                           // closure, so its own allocations are no part of the call under test.
                           const std::string names = ElementsOf(*elements);
                           // A refused rendering is not shown, whatever it handed over before memory ran out.
                           if (!*answer || names == expected) return {};
                           // Reached when the call claimed success but its elements differ from
                           // the expected ones, for instance when one was dropped on the way and
                           // the answer stayed true.
                           return "answered true, with " + names;
                         }};
          }};
}

// A clone: none, invalid, or what the value is.
Operation Cloning(std::string name, std::shared_ptr<const BACnetObjectBase> value) {
  // An invalid clone is accepted further down, so a source that was invalid from the start would
  // let its trials pass without showing anything. This check rules that out before any trial is
  // made.
  EXPECT_TRUE(value->IsValid()) << name << " is not valid as built";
  const std::string expected = ShownBy(*value);
  return {name + " Clone", [value, expected] {
            // A unique_ptr cannot be copied into two closures, so it sits in a shared holder: the
            // first closure stores the clone there and the second reads it. The holder also keeps
            // the clone alive until it has been judged.
            auto clone = std::make_shared<std::unique_ptr<BACnetObjectBase>>();
            return Trial{[=] { *clone = value->Clone(); },
                         [=]() -> std::string {
                           // The order of the tests matters: a missing clone has to be ruled out
                           // before it is dereferenced, and an invalid one is accepted as a
                           // refusal before its content is compared.
                           if (!*clone || !(*clone)->IsValid() || ShownBy(**clone) == expected) return {};
                           // What is left here is a clone that says it is valid and yet shows
                           // something other than its source, such as one that lost a member
                           // without noticing.
                           return "cloned " + ShownBy(**clone);
                         }};
          }};
}

// A fresh value of class T decoding `hex`: invalid, or what it decodes with no failure.
template <class T>
Operation Decoding(std::string name, std::string hex) {
  std::string expected;
  {
    // This value serves to find the expected text and ends with the block; the trials decode into
    // values of their own.
    T value;
    BACnetStackErrorContainer error;
    // The whole input must be used, not just a part of it: for the four octets of kChangedBits,
    // Decode has to answer 4. A sample with octets left over would fail here, before any
    // allocation is made to fail.
    EXPECT_EQ(value.Decode(Hex(hex), error), Hex(hex).size()) << name;
    EXPECT_TRUE(value.IsValid()) << name;
    expected = ShownBy(value);
  }
  // The closures keep the hex text and the expected text by value, because the parameters of this
  // function are gone by the time that a trial is made.
  return {name + " Decode", [hex, expected] {
            // The value, the count and the octets are made ready along with the trial, so the
            // first closure is left with the error container and the Decode call itself. The
            // octets are held through a shared pointer, so they outlive the decoding and are still
            // there when the value is judged.
            auto value = std::make_shared<T>();
            auto used = std::make_shared<size_t>(0);
            auto octets = std::make_shared<std::vector<uint8_t>>(Hex(hex));
            return Trial{[=] {
                           BACnetStackErrorContainer error;
                           *used = value->Decode(*octets, error);
                         },
                         [=]() -> std::string {
                           const std::string state = ShownBy(*value);
                           // An invalid value passes whatever count Decode answered, since a value
                           // that says it is invalid misleads nobody. The two tests below
                           // therefore deal with valid values alone.
                           if (!value->IsValid()) return {};
                           // A refused decoding answers 0, and the value was fresh before it, so
                           // it must not say that it is valid afterwards. This is caught even if
                           // its content happens to match the expected text.
                           if (*used == 0) return "answered 0, and is " + state;
                           return state == expected ? "" : "decoded " + state;
                         }};
          }};
}

// An instance number goes up to 4194303, which is (1 << 22) - 1. This one is 8388608, so it is out
// of range wherever an object or device instance is asked for.
constexpr uint32_t kNoSuchInstance = 1u << 23;

// Makes a new container on each call and hands over sole ownership, which the setters ending in
// AndTakeControl ask for. Two calls with the same number thus give two separate containers.
std::unique_ptr<BACnetAbstractSyntaxType> Holding(float number) {
  auto container = std::make_unique<BACnetAbstractSyntaxType>();
  container->Emplace<BACnetPrimitiveREAL>(number);
  return container;
}

// The result points to a const value because Rendering deduces its T from shared_ptr<const T>; a
// pointer to a non-const value would not match that template without naming T. The same holds for
// AnOutOfRangeValue and ANewValue.
std::shared_ptr<const BACnetEventSummary> ASummary() {
  // Used for the first and the third transition, while the second gets a sequence number, so one
  // summary covers both forms of time stamp. The year counts from 1900, so 124 is 2024.
  const BACnetTimeStamp stamp(BACnetPrimitiveDATE(124, 5, 31, 5), BACnetPrimitiveTIME(12, 0, 0, 0));
  // The lists per transition have three entries, at indexes 0 to 2. That is why the index 3 that
  // the refusals below pass to SetEventTimestamp names no transition.
  auto summary = std::make_shared<BACnetEventSummary>(
      ObjectType::analogInput, 1, EventState::highLimit, BACnetEventSummary::PerTransition<bool>{true, false, true},
      BACnetEventSummary::PerTransition<BACnetTimeStamp>{stamp, BACnetTimeStamp::FromSequenceNumber(7), stamp},
      NotifyType::alarm, BACnetEventSummary::PerTransition<bool>{true, true, true},
      BACnetEventSummary::PerTransition<uint32_t>{3, 4, 5});
  EXPECT_TRUE(summary->IsValid());
  return summary;
}

// Fills two containers and the flags, so that a clone has several parts to copy and can run out of
// memory between them.
std::shared_ptr<const BACnetNotificationParametersCommandFailure> ACommandFailure() {
  auto failure = std::make_shared<BACnetNotificationParametersCommandFailure>();
  failure->SetCommandValueAndTakeControl(Holding(21.5f));
  failure->SetStatusFlags(true, false, false, false);
  // A different number from the command value, so the two values are not interchangeable.
  failure->SetFeedbackValueAndTakeControl(Holding(18.0f));
  return failure;
}

// Like ACommandFailure but with a single held value, which gives the clone a shorter run of
// allocations.
std::shared_ptr<const BACnetNotificationParametersChangeOfStatusFlags> AChangeOfStatusFlags() {
  auto change = std::make_shared<BACnetNotificationParametersChangeOfStatusFlags>();
  change->SetPresentValueAndTakeControl(Holding(21.5f));
  change->SetReferencedFlags(true, false, false, false);
  return change;
}

std::shared_ptr<const BACnetFaultParameterFaultOutOfRangeValue> AnOutOfRangeValue() {
  // The choice is made by the setter below; with no arm chosen there would be no element for
  // Rendering to find.
  auto value = std::make_shared<BACnetFaultParameterFaultOutOfRangeValue>();
  value->SetReal(1.5f);
  return value;
}

// At 49 characters this is beyond what the common standard libraries keep inside a std::string, so
// copying it takes heap memory and gives the sweep an allocation to fail.
const std::string kLongText = "a text that is longer than any short string holds";

// The three wrappers, each holding an arm with storage of its own.
std::shared_ptr<const BACnetObjectBase> AnEventParameter() {
  // Built from the inside out: the text goes into the parameter, the parameter into the arm and
  // the arm into the wrapper. Each std::move leaves its source pointer empty, so whatever is to be
  // set on a part must be set before it is handed on.
  auto arm = std::make_unique<BACnetEventParameterExtended>();
  auto parameter = std::make_unique<BACnetEventParameterExtendedParameter>();
  parameter->SetPrimitiveAndTakeControl(std::make_unique<BACnetPrimitiveCharSTRING>(kLongText));
  arm->SetVendorId(7);
  arm->SetExtendedEventType(3);
  arm->InsertParameterAndTakeControl(std::move(parameter));
  auto wrapper = std::make_shared<BACnetEventParameter>();
  // From here on `arm` is null and the wrapper owns the whole tree, down to the long text.
  wrapper->SetParameterAndTakeControl(std::move(arm));
  return wrapper;
}

std::shared_ptr<const BACnetObjectBase> AFaultParameter() {
  auto arm = std::make_unique<BACnetFaultParameterFaultCharacterstring>();
  // The long text makes a clone of the wrapper reach down to storage held two levels below it.
  arm->InsertFaultValueAndTakeControl(std::make_unique<BACnetPrimitiveCharSTRING>(kLongText));
  auto wrapper = std::make_shared<BACnetFaultParameter>();
  wrapper->SetParameterAndTakeControl(std::move(arm));
  return wrapper;
}

std::shared_ptr<const BACnetObjectBase> NotificationParameters() {
  auto wrapper = std::make_shared<BACnetNotificationParameters>();
  // ACommandFailure gives a shared pointer to a const value, but the wrapper wants sole ownership,
  // so a clone is handed over. The temporary original lives until the end of this statement, long
  // enough to be copied from.
  wrapper->SetNotificationParametersAndTakeControl(CloneOf(*ACommandFailure()));
  return wrapper;
}

// The changed bits [0] of a change-of-value notification: twelve bits.
const std::string kChangedBits = "0B 04 A5 50";

// Gets its value by decoding the same octets that the Decoding operation uses, so the rendering
// and the decoding are tried on the same content.
std::shared_ptr<const BACnetNotificationParametersChangeOfValueNewValue> ANewValue() {
  auto value = std::make_shared<BACnetNotificationParametersChangeOfValueNewValue>();
  BACnetStackErrorContainer error;
  value->Decode(Hex(kChangedBits), error);
  // The count that Decode answers is not looked at here; a decoding that failed shows as a value
  // that is not valid.
  EXPECT_TRUE(value->IsValid());
  return value;
}

// Two write lists of the same write, one whose value is held as a REAL and one whose value is held as its octets: to
// tell them equal, one is encoded for the comparison.
Operation ComparingWriteLists() {
  // The two lists differ in one thing, the form in which the value is held. If both held a REAL,
  // or both held octets, the comparison would have nothing to encode.
  auto asValue = std::make_shared<BACnetListOfWriteAccessSpecifications>();
  auto asOctets = std::make_shared<BACnetListOfWriteAccessSpecifications>();
  BACnetAbstractSyntaxType octets;
  // Stores the octets of the REAL 21.5 instead of the REAL object, the counterpart of
  // Holding(21.5f) in the other list.
  octets.InsertEncodedObject(BACnetPrimitiveREAL(21.5f));
  EXPECT_TRUE(asValue->Insert(ObjectType::analogValue, 1, PropertyId::presentValue, *Holding(21.5f), {}, 8));
  EXPECT_TRUE(asOctets->Insert(ObjectType::analogValue, 1, PropertyId::presentValue, octets, {}, 8));
  // With no failure the lists must be equal both ways round. Both directions matter, because the
  // side that holds octets is the left one in one call and the right one in the other.
  EXPECT_TRUE(asValue->IsEqual(*asOctets) && asOctets->IsEqual(*asValue));
  // Both lists are written out now, so that a trial can show that comparing them left no trace.
  // The trials share these two lists, so a change made by one would also spoil those that follow.
  const std::string before = ShownBy(*asValue) + " " + ShownBy(*asOctets);
  return {"BACnetAccessList::IsEqual of a value and of its octets", [asValue, asOctets, before] {
            auto answers = std::make_shared<std::pair<bool, bool>>(false, false);
            return Trial{[=] {
                           *answers = {asValue->IsEqual(*asOctets), asOctets->IsEqual(*asValue)};
                         },
                         [=]() -> std::string {
                           // Unequal is the answer of a comparison that could not be made; either way the lists stay.
                           const std::string after = ShownBy(*asValue) + " " + ShownBy(*asOctets);
                           // The stored answers do not decide the outcome, as either is allowed;
                           // the trial fails just when the text of one of the lists has changed.
                           return after == before ? "" : "the lists changed to " + after;
                         }};
          }};
}

TEST_F(EventTypesSweep, RenderingsClonesDecodingsAndComparisons) {
  Sweep([] {
    // The builders do their runs without failure while this list is being put together, so a
    // broken sample fails its own EXPECT here and is not mistaken for an effect of running out of
    // memory.
    return std::vector<Operation>{
        Rendering("BACnetEventSummary", ASummary()),
        Rendering("BACnetFaultParameterFaultOutOfRangeValue", AnOutOfRangeValue()),
        Rendering("BACnetNotificationParametersChangeOfValueNewValue", ANewValue()),
        Cloning("BACnetNotificationParametersCommandFailure", ACommandFailure()),
        Cloning("BACnetNotificationParametersChangeOfStatusFlags", AChangeOfStatusFlags()),
        Cloning("BACnetEventParameter", AnEventParameter()),
        Cloning("BACnetFaultParameter", AFaultParameter()),
        Cloning("BACnetNotificationParameters", NotificationParameters()),
        Decoding<BACnetNotificationParametersChangeOfValueNewValue>("BACnetNotificationParametersChangeOfValueNewValue",
                                                                    kChangedBits),
        ComparingWriteLists(),
    };
  });
}

TEST_F(EventTypesSweep, RefusalsWhileTheLogHoldsItsLines) {
  Sweep([] {
    using Reference = BACnetDeviceObjectPropertyReference;
    // Puts the reference into a complete state before the refused setters are called, so that they
    // act on a value that already has content and not on an empty one.
    const auto named = [](Reference& value) {
      // The numbers 1 and 9 are both in range. The same 9 is passed as the first argument of
      // UpdateDeviceInstance below, which leaves its second argument as the one out of range.
      value.SetDeviceObjectPropertyReference(ObjectType::analogInput, 1, PropertyId::presentValue, {}, 9);
    };
    return std::vector<Operation>{
        // References
        RefusedConstruction<Reference>("BACnetDeviceObjectPropertyReference's constructor out of range",
                                       [] {
                                         // A constructor has no return value to refuse with, so
                                         // the object itself is handed back to be judged.
                                         // std::in_place builds it directly inside the optional,
                                         // with no temporary to move from.
                                         return std::optional<Reference>(std::in_place, ObjectType::analogInput,
                                                                         kNoSuchInstance, PropertyId::presentValue);
                                       }),
        Refusal<Reference>("BACnetDeviceObjectPropertyReference's setters out of range", named,
                           {[](auto& value) -> int64_t { return value.SetDeviceIdentifier(kNoSuchInstance); },
                            [](auto& value) -> int64_t { return value.UpdateDeviceInstance(9, kNoSuchInstance); },
                            [](auto& value) -> int64_t {
                              // Here the object instance is out of range and no device is given;
                              // the next call turns this round, with a good object instance and a
                              // bad last argument.
                              return value.SetDeviceObjectPropertyReference(ObjectType::analogInput, kNoSuchInstance,
                                                                            PropertyId::presentValue);
                            },
                            [](auto& value) -> int64_t {
                              return value.SetDeviceObjectPropertyReference(
                                  ObjectType::analogInput, 1, PropertyId::presentValue, {}, kNoSuchInstance);
                            }}),
        RefusedConstruction<BACnetDeviceObjectReference>("BACnetDeviceObjectReference's constructor out of range",
                                                         [] {
                                                           // This class takes the device first, so the bad
                                                           // number is the device instance, while the object
                                                           // instance 1 is in range.
                                                           return std::optional<BACnetDeviceObjectReference>(
                                                               std::in_place, kNoSuchInstance, ObjectType::analogInput,
                                                               1);
                                                         }),
        Refusal<BACnetDeviceObjectReference>(
            "BACnetDeviceObjectReference's setters out of range",
            [](auto& value) { value.SetDeviceObjectReference(9, ObjectType::analogInput, 1); },
            {[](auto& value) -> int64_t { return value.SetDeviceIdentifier(kNoSuchInstance); },
             [](auto& value) -> int64_t { return value.UpdateDeviceInstance(9, kNoSuchInstance); },
             [](auto& value) -> int64_t {
               // The device 9 is in range and the object instance is not, which complements
               // SetDeviceIdentifier above, where the device is the bad one.
               return value.SetDeviceObjectReference(9, ObjectType::analogInput, kNoSuchInstance);
             }}),
        // Event, fault and notification parameters
        Refusal<BACnetEventParameter>(
            "BACnetEventParameter::SetParameterAndTakeControl of none",
            {[](auto& value) -> int64_t { return value.SetParameterAndTakeControl(nullptr); }}),
        Refusal<BACnetEventParameterExtended>("ExtendedArm::SetVendorId beyond Unsigned16",
                                              {[](auto& value) -> int64_t { return value.SetVendorId(70000); }}),
        Refusal<BACnetEventParameterExtendedParameter>(
            "BACnetEventParameterExtendedParameter's setters of none",
            {[](auto& value) -> int64_t { return value.SetPrimitiveAndTakeControl(nullptr); },
             [](auto& value) -> int64_t { return value.SetReferenceAndTakeControl(nullptr); }}),
        Refusal<BACnetFaultParameter>(
            "BACnetFaultParameter::SetParameterAndTakeControl of none",
            {[](auto& value) -> int64_t { return value.SetParameterAndTakeControl(nullptr); }}),
        Refusal<BACnetFaultParameterFaultLifeSafety>(
            "BACnetFaultParameterFaultLifeSafety::SetModePropertyReference out of range", {[](auto& value) -> int64_t {
              // The object type and the property go together, so the instance is what there is to
              // refuse. The two references that follow are made in the same way.
              return value.SetModePropertyReference(ObjectType::lifeSafetyPoint, kNoSuchInstance, PropertyId::mode);
            }}),
        Refusal<BACnetFaultParameterFaultListed>(
            "BACnetFaultParameterFaultListed::SetFaultListReference out of range", {[](auto& value) -> int64_t {
              return value.SetFaultListReference(ObjectType::analogValue, kNoSuchInstance, PropertyId::presentValue);
            }}),
        Refusal<BACnetFaultParameterFaultStatusFlags>(
            "BACnetFaultParameterFaultStatusFlags::SetStatusFlagsReference out of range", {[](auto& value) -> int64_t {
              return value.SetStatusFlagsReference(ObjectType::analogValue, kNoSuchInstance, PropertyId::statusFlags);
            }}),
        Refusal<BACnetNotificationParameters>(
            "BACnetNotificationParameters::SetNotificationParametersAndTakeControl of none",
            {[](auto& value) -> int64_t { return value.SetNotificationParametersAndTakeControl(nullptr); }}),
        Refusal<BACnetNotificationParametersChangeOfDiscreteValueNewValue>(
            "BACnetNotificationParametersChangeOfDiscreteValueNewValue with no value",
            {[](auto& value) -> int64_t { return value.SetPrimitiveAndTakeControl(nullptr); },
             [](auto& value) -> int64_t { return value.AreAllParametersValid(); }}),
        Refusal<BACnetNotificationParametersChangeOfReliability>(
            "BACnetNotificationParametersChangeOfReliability::SetReliability beyond Unsigned16",
            {[](auto& value) -> int64_t { return value.SetReliability(Reliability{70000}); }}),
        Refusal<BACnetNotificationParametersChangeOfStatusFlags>(
            "BACnetNotificationParametersChangeOfStatusFlags::SetPresentValueAndTakeControl of none",
            {[](auto& value) -> int64_t { return value.SetPresentValueAndTakeControl(nullptr); }}),
        Refusal<BACnetNotificationParametersCommandFailure>(
            "BACnetNotificationParametersCommandFailure's values of none",
            {[](auto& value) -> int64_t { return value.SetCommandValueAndTakeControl(nullptr); },
             [](auto& value) -> int64_t { return value.SetFeedbackValueAndTakeControl(nullptr); }}),
        Refusal<BACnetNotificationParametersExtendedParameter>(
            "BACnetNotificationParametersExtendedParameter's setters of none",
            {[](auto& value) -> int64_t { return value.SetPrimitiveAndTakeControl(nullptr); },
             [](auto& value) -> int64_t { return value.SetPropertyValueAndTakeControl(nullptr); }}),
        Refusal<BACnetEventSummary>(
            "BACnetEventSummary::SetEventTimestamp of no transition and Encode while invalid",
            {[](auto& value) -> int64_t { return value.SetEventTimestamp(BACnetTimeStamp::FromSequenceNumber(7), 3); },
             [](auto& value) -> int64_t {
               // The buffer and the error container are made anew inside the call, so nothing
               // carries over from one run to another. Encode answers a count of octets, which is
               // cast to the int64_t that the calls in these lists share with the true or false of
               // the setters.
               std::array<uint8_t, 64> output{};
               BACnetStackErrorContainer error;
               return static_cast<int64_t>(value.Encode(output, error));
             }}),
        // Properties
        Refusal<BACnetObjectSpecifier>("BACnetObjectSpecifier::SetObjectIdentifier out of range",
                                       {[](auto& value) -> int64_t {
                                         // This operation is given no preparing function, unlike
                                         // the setters of the two references at the top of the
                                         // list.
                                         return value.SetObjectIdentifier(ObjectType::analogInput, kNoSuchInstance);
                                       }}),
        Refusal<BACnetPropertyValue>(
            "BACnetPropertyValue's setters of no value",
            {[](auto& value) -> int64_t { return value.SetValue(nullptr); },
             [](auto& value) -> int64_t { return value.SetPropertyValue(PropertyId::presentValue, nullptr); }}),
        Refusal<BACnetReadResult>(
            "BACnetReadResult's setters of no value",
            {[](auto& value) -> int64_t { return value.SetPropertyValue(nullptr); },
             [](auto& value) -> int64_t { return value.SetReadResult(PropertyId::presentValue, nullptr); }}),
    };
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep

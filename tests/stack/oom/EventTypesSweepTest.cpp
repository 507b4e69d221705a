// The event, fault and notification values, the property values and lists, on the paths where they allocate: their
// renderings, their clones, the decoding of the CHOICEs that hold their arms as members, and the comparison of write
// lists whose values one side holds encoded. Each runs once with each of its allocations failing in turn: what it
// answers is what it answers with no failure, or its refusal, and a value that says it is valid is whole.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "stack/encoding/BACnetStackErrorContainer.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveREAL.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/oom/Fixture.h"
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
#include "stack/types/events/notification/NewValueArms.h"
#include "stack/types/properties/lists/BACnetListOfWriteAccessSpecifications.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

class EventTypesSweep : public OutOfMemory {};

template <class T>
std::string StateOf(const T& value) {
  return std::string(value.IsValid() ? "valid " : "invalid ") + ToHex(EncodingOf(value)) + " " + MarksOf(value);
}

// The names and tags of the elements that a rendering hands over.
std::string ElementsOf(const RenderElementList& elements) {
  std::string names;
  for (const RenderElement& element : elements)
    names += element.name + "/" + std::to_string(element.contextTagNumber) + " ";
  return names;
}

// Its elements: those of a rendering with no failure, or a refusal.
template <class T>
Operation Rendering(std::string name, std::shared_ptr<const T> value) {
  RenderElementList whole;
  EXPECT_TRUE(value->GetElements(whole)) << name;
  const std::string expected = ElementsOf(whole);
  EXPECT_FALSE(expected.empty()) << name;
  return {"Rendering of " + name, [value, expected] {
            auto elements = std::make_shared<RenderElementList>();
            auto answer = std::make_shared<bool>(false);
            return Trial{[=] { *answer = value->GetElements(*elements); },
                         [=]() -> std::string {
                           const std::string names = ElementsOf(*elements);
                           // A refused rendering is not shown, whatever it handed over before memory ran out.
                           if (!*answer || names == expected) return {};
                           return "answered true, with " + names;
                         }};
          }};
}

// A clone: none, invalid, or what the value is.
Operation Cloning(std::string name, std::shared_ptr<const BACnetObjectBase> value) {
  EXPECT_TRUE(value->IsValid()) << name << " is not valid as built";
  const std::string expected = StateOf(*value);
  return {name + " Clone", [value, expected] {
            auto clone = std::make_shared<std::unique_ptr<BACnetObjectBase>>();
            return Trial{[=] { *clone = value->Clone(); },
                         [=]() -> std::string {
                           if (!*clone || !(*clone)->IsValid() || StateOf(**clone) == expected) return {};
                           return "cloned " + StateOf(**clone);
                         }};
          }};
}

// A fresh value of class T decoding `hex`: invalid, or what it decodes with no failure.
template <class T>
Operation Decoding(std::string name, std::string hex) {
  std::string expected;
  {
    T value;
    BACnetStackErrorContainer error;
    EXPECT_EQ(value.Decode(Hex(hex), error), Hex(hex).size()) << name;
    EXPECT_TRUE(value.IsValid()) << name;
    expected = StateOf(value);
  }
  return {name + " Decode", [hex, expected] {
            auto value = std::make_shared<T>();
            auto used = std::make_shared<size_t>(0);
            auto octets = std::make_shared<std::vector<uint8_t>>(Hex(hex));
            return Trial{[=] {
                           BACnetStackErrorContainer error;
                           *used = value->Decode(*octets, error);
                         },
                         [=]() -> std::string {
                           const std::string state = StateOf(*value);
                           if (!value->IsValid()) return {};
                           if (*used == 0) return "answered 0, and is " + state;
                           return state == expected ? "" : "decoded " + state;
                         }};
          }};
}

std::unique_ptr<BACnetAbstractSyntaxType> Holding(float number) {
  auto container = std::make_unique<BACnetAbstractSyntaxType>();
  container->Emplace<BACnetPrimitiveREAL>(number);
  return container;
}

std::shared_ptr<const BACnetEventSummary> ASummary() {
  const BACnetTimeStamp stamp(BACnetPrimitiveDATE(124, 5, 31, 5), BACnetPrimitiveTIME(12, 0, 0, 0));
  auto summary = std::make_shared<BACnetEventSummary>(
      ObjectType::analogInput, 1, EventState::highLimit, BACnetEventSummary::PerTransition<bool>{true, false, true},
      BACnetEventSummary::PerTransition<BACnetTimeStamp>{stamp, BACnetTimeStamp::FromSequenceNumber(7), stamp},
      NotifyType::alarm, BACnetEventSummary::PerTransition<bool>{true, true, true},
      BACnetEventSummary::PerTransition<uint32_t>{3, 4, 5});
  EXPECT_TRUE(summary->IsValid());
  return summary;
}

std::shared_ptr<const BACnetNotificationParametersCommandFailure> ACommandFailure() {
  auto failure = std::make_shared<BACnetNotificationParametersCommandFailure>();
  failure->SetCommandValueAndTakeControl(Holding(21.5f));
  failure->SetStatusFlags(true, false, false, false);
  failure->SetFeedbackValueAndTakeControl(Holding(18.0f));
  return failure;
}

std::shared_ptr<const BACnetNotificationParametersChangeOfStatusFlags> AChangeOfStatusFlags() {
  auto change = std::make_shared<BACnetNotificationParametersChangeOfStatusFlags>();
  change->SetPresentValueAndTakeControl(Holding(21.5f));
  change->SetReferencedFlags(true, false, false, false);
  return change;
}

std::shared_ptr<const BACnetFaultParameterFaultOutOfRangeValue> AnOutOfRangeValue() {
  auto value = std::make_shared<BACnetFaultParameterFaultOutOfRangeValue>();
  value->SetReal(1.5f);
  return value;
}

const std::string kLongText = "a text that is longer than any short string holds";

// The three wrappers, each holding an arm with storage of its own.
std::shared_ptr<const BACnetObjectBase> AnEventParameter() {
  auto arm = std::make_unique<BACnetEventParameterExtended>();
  auto parameter = std::make_unique<BACnetEventParameterExtendedParameter>();
  parameter->SetPrimitiveAndTakeControl(std::make_unique<BACnetPrimitiveCharSTRING>(kLongText));
  arm->SetVendorId(7);
  arm->SetExtendedEventType(3);
  arm->InsertParameterAndTakeControl(std::move(parameter));
  auto wrapper = std::make_shared<BACnetEventParameter>();
  wrapper->SetParameterAndTakeControl(std::move(arm));
  return wrapper;
}

std::shared_ptr<const BACnetObjectBase> AFaultParameter() {
  auto arm = std::make_unique<BACnetFaultParameterFaultCharacterstring>();
  arm->InsertFaultValueAndTakeControl(std::make_unique<BACnetPrimitiveCharSTRING>(kLongText));
  auto wrapper = std::make_shared<BACnetFaultParameter>();
  wrapper->SetParameterAndTakeControl(std::move(arm));
  return wrapper;
}

std::shared_ptr<const BACnetObjectBase> NotificationParameters() {
  auto wrapper = std::make_shared<BACnetNotificationParameters>();
  wrapper->SetNotificationParametersAndTakeControl(CloneOf(*ACommandFailure()));
  return wrapper;
}

// The changed bits [0] of a change-of-value notification: twelve bits.
const std::string kChangedBits = "0B 04 A5 50";

std::shared_ptr<const BACnetNotificationParametersChangeOfValueNewValue> ANewValue() {
  auto value = std::make_shared<BACnetNotificationParametersChangeOfValueNewValue>();
  BACnetStackErrorContainer error;
  value->Decode(Hex(kChangedBits), error);
  EXPECT_TRUE(value->IsValid());
  return value;
}

// Two write lists of the same write, one whose value is held as a REAL and one whose value is held as its octets: to
// tell them equal, one is encoded for the comparison.
Operation ComparingWriteLists() {
  auto asValue = std::make_shared<BACnetListOfWriteAccessSpecifications>();
  auto asOctets = std::make_shared<BACnetListOfWriteAccessSpecifications>();
  BACnetAbstractSyntaxType octets;
  octets.InsertEncodedObject(BACnetPrimitiveREAL(21.5f));
  EXPECT_TRUE(asValue->Insert(ObjectType::analogValue, 1, PropertyId::presentValue, *Holding(21.5f), {}, 8));
  EXPECT_TRUE(asOctets->Insert(ObjectType::analogValue, 1, PropertyId::presentValue, octets, {}, 8));
  EXPECT_TRUE(asValue->IsEqual(*asOctets) && asOctets->IsEqual(*asValue));
  const std::string before = StateOf(*asValue) + " " + StateOf(*asOctets);
  return {"BACnetAccessList::IsEqual of a value and of its octets", [asValue, asOctets, before] {
            auto answers = std::make_shared<std::pair<bool, bool>>(false, false);
            return Trial{[=] {
                           *answers = {asValue->IsEqual(*asOctets), asOctets->IsEqual(*asValue)};
                         },
                         [=]() -> std::string {
                           // Unequal is the answer of a comparison that could not be made; either way the lists stay.
                           const std::string after = StateOf(*asValue) + " " + StateOf(*asOctets);
                           return after == before ? "" : "the lists changed to " + after;
                         }};
          }};
}

TEST_F(EventTypesSweep, RenderingsClonesDecodingsAndComparisons) {
  Sweep([] {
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

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep

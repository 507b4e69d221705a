/*
 * Makes the first, second, third and later allocations of an operation fail in turn, and checks
 * what each run leaves behind and what it logs. Cloning, CloningWhole and Decoding turn BACnet
 * octets from a table of cases into an operation that answers whether its result is sound. For
 * each run the test prepares a new operation, arms FailingAllocator, runs the operation and
 * disarms the allocator again. What is allocated before arming is not counted, so nth refers to
 * the operation alone. One LogCapture per case gathers the log, in which HasLine looks for the
 * messages that the case expects or forbids.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <sstream>

#include "allocator/FailingAllocator.h"
#include "stack/reporting/faults/BACnetFaultAlgorithm.h"
#include "stack/services/cov/BACnetCOVNotificationMultipleRequest.h"
#include "stack/services/cov/BACnetCOVNotificationRequest.h"
#include "stack/services/properties/BACnetReadPropertyACK.h"
#include "stack/types/control/BACnetPriorityValue.h"
#include "stack/types/events/event/BACnetEventParameterExtended.h"
#include "stack/types/events/fault/BACnetFaultParameter.h"
#include "stack/types/events/fault/BACnetFaultParameterFaultExtended.h"
#include "stack/types/events/notification/BACnetNotificationParametersChangeOfReliability.h"
#include "stack/types/events/notification/BACnetNotificationParametersExtended.h"
#include "stack/types/events/notification/NewValueArms.h"
#include "stack/types/logs/BACnetEventLogDatum.h"
#include "stack/types/logs/BACnetLogData.h"
#include "stack/types/logs/BACnetLogMultipleRecord.h"
#include "stack/types/properties/BACnetObjectPropertyValue.h"
#include "stack/types/time/BACnetTimeValue.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

using testing::HasSubstr;

// Answers whether what the operation left is sound; `nth` is the allocation that failed.
using Operation = std::function<bool(size_t nth)>;

struct Case {
  const char* name;
  // Builds what the operation works on, while every allocation succeeds.
  std::function<Operation()> prepare;
  // Each is written by one of the runs, by the method named before " - ".
  std::vector<std::string> lines;
  // Never written, as "method - text".
  std::vector<std::string> absent = {};
};

// Accepts three outcomes of a clone: no copy at all, a valid copy equal to the source, or an
// invalid copy. An invalid copy is questioned further only where the case passes isSound; with the
// default empty function it is accepted as it is.
template <class T>
Operation Cloning(std::string_view hex, std::function<bool(const T& copy)> isSound = {}) {
  // Decoded before the allocator is armed, so that only the clone's allocations are counted. The
  // source is shared because std::function copies its callable, and a copied pointer leaves the
  // one source in place.
  auto source = std::make_shared<T>(Decoded<T>(hex));
  return [source, isSound](size_t) {
    std::unique_ptr<T> copy = CloneOf(*source);
    return !copy || (copy->IsValid() ? copy->IsEqual(*source) : !isSound || isSound(*copy));
  };
}

// A copy that fails is empty and invalid, and only a copy that cannot be allocated is null.
template <class T>
Operation CloningWhole(std::string_view hex) {
  auto source = std::make_shared<T>(Decoded<T>(hex));
  return [source](size_t nth) {
    std::unique_ptr<BACnetObjectBase> copy = source->Clone();
    // Allocation 1 is the one for the copy object itself. A null in a later run is unsound, also
    // in the last run, where nothing fails.
    if (!copy) return nth == 1;
    // The clone comes back as the base type, so the cast to a reference also checks its type: a
    // wrong one throws std::bad_cast, which the test's handler for std::bad_alloc does not catch.
    const auto& arm = dynamic_cast<const T&>(*copy);
    return copy->IsValid() ? copy->IsEqual(*source) : arm.GetParameterCount() == 0 && Encoded(arm) == "abort 0";
  };
}

template <class T>
Operation Decoding(std::string_view hex) {
  const auto octets = std::make_shared<std::vector<uint8_t>>(Hex(hex));
  return [octets](size_t) {
    T value;
    BACnetStackErrorContainer error;
    // Success means that the whole input was consumed, so a decode that stops early counts as a
    // failure and then has to leave an invalid value and a set error.
    const bool isDecoded = value.Decode(*octets, error) == octets->size();
    return isDecoded ? value.IsValid() : !value.IsValid() && error.IsSet();
  };
}

std::vector<std::string> Lines(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream stream(log);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Looks for the method and the text in the same log line. "BACnetLogData::Clone - Failed to clone
// the log status" becomes a search for "::BACnetLogData::Clone() in file" and for "Failed to clone
// the log status". The leading "::" keeps a class name from matching the tail of a longer one, and
// a bare "Clone" matches the Clone of any class. The text may stand anywhere in the line, so its
// beginning is enough. The string needs a " - ", as both parts are cut there.
bool HasLine(const std::vector<std::string>& lines, const std::string& expected) {
  const size_t split = expected.find(" - ");
  const std::string method = "::" + expected.substr(0, split) + "() in file";
  const std::string text = expected.substr(split + 3);
  return std::ranges::any_of(lines, [&](const std::string& line) {
    return line.find(method) != std::string::npos && line.find(text) != std::string::npos;
  });
}

const Case kCases[] = {
    {"a read property acknowledgement",
     [] { return Cloning<BACnetReadPropertyACK>("0C 00 00 00 01 19 55 3E 44 42 C8 00 00 3F"); },
     {"BACnetReadPropertyACK::Clone - Out of memory when cloning the property value",
      "BACnetReadPropertyACK::Clone - Out of memory when cloning BACnetReadPropertyACK"}},
    {"a COV notification",
     [] {
       // The list holds a present value of 21.5 (09 55, then 44 41 AC 00 00), which gives the
       // clone a property value to lose; with an empty list there would be nothing to insert.
       return Cloning<BACnetConfirmedCOVNotificationRequest>(
           "09 12 1C 02 00 00 04 2C 00 00 00 0A 39 00 4E 09 55 2E 44 41 AC 00 00 2F 4F");
     },
     {"BACnetConfirmedCOVNotificationRequest::Clone - Failed to clone/insert a property value while cloning "
      "BACnetConfirmedCOVNotificationRequest",
      "BACnetConfirmedCOVNotificationRequest::Clone - Out of memory when cloning "
      "BACnetConfirmedCOVNotificationRequest"}},
    {"a COV notification of several objects",
     [] {
       return Cloning<BACnetConfirmedCOVNotificationMultipleRequest>(
           "09 12 1C 02 00 00 04 29 3C 4E 0C 00 00 00 0A 1E 09 57 19 02 2E 44 41 AC 00 00 2F 3C 0B 00 00 00 1F 4F");
     },
     {"BACnetConfirmedCOVNotificationMultipleRequest::Clone - Failed to clone/insert a CovNotification while cloning "
      "BACnetConfirmedCOVNotificationMultipleRequest",
      "BACnetCovNotification::Clone - Failed to clone/insert a CovValue while cloning BACnetCovNotification"}},
    {"change-of-reliability values",
     [] {
       using Values = BACnetNotificationParametersChangeOfReliability;
       // An invalid copy is also asked for its property values here: the source has one, 105.0 (44
       // 42 D2 00 00), and a copy that failed must not keep a part of the list.
       return Cloning<Values>("09 02 1A 04 C0 2E 09 55 2E 44 42 D2 00 00 2F 2F",
                              [](const Values& copy) { return copy.GetPropertyValueCount() == 0; });
     },
     {"BACnetNotificationParametersChangeOfReliability::operator = - failed to copy a propertyValue during "
      "change-of-reliability assignment"}},
    {"fault-extended parameters",
     [] { return CloningWhole<BACnetFaultParameterFaultExtended>("0A 02 2B 19 07 2E 44 3F C0 00 00 2F"); },
     {"BACnetFaultParameterFaultExtended::operator= - Out of memory when copying the parameters of an fault-extended "
      "fault parameter",
      "BACnetFaultParameterFaultExtended::operator= - Failed to store a copied fault-extended fault parameter",
      "BACnetEventParameterExtendedParameter::operator= - Out of memory when copying the primitive of an extended "
      "event parameter"}},
    {"extended event parameters",
     [] { return CloningWhole<BACnetEventParameterExtended>("09 05 19 01 2E 0E 0C 00 00 00 01 19 55 0F 2F"); },
     {"BACnetEventParameterExtended::operator= - Out of memory when copying the parameters of an extended event "
      "parameter",
      "BACnetEventParameterExtended::operator= - Failed to store a copied extended event parameter",
      "BACnetEventParameterExtendedParameter::operator= - Out of memory when copying the reference of an extended "
      "event parameter"}},
    {"extended notification parameters",
     [] {
       // Two parameters of different kinds, the REAL 1.5 (44 3F C0 00 00) and a property value of
       // 100.0 between 0E and 0F, so that both the primitive and the property-value branch of the
       // parameter's assignment get an allocation that fails.
       return CloningWhole<BACnetNotificationParametersExtended>(
           "09 05 19 01 2E 44 3F C0 00 00 0E 0C 02 00 00 01 1C 00 00 00 01 29 55 4E 44 42 C8 00 00 4F 0F 2F");
     },
     {"BACnetNotificationParametersExtended::operator= - Out of memory when copying the parameters of "
      "BACnetNotificationParametersExtended",
      "BACnetNotificationParametersExtendedParameter::operator= - Out of memory when copying the primitive of an "
      "extended notification parameter",
      "BACnetNotificationParametersExtendedParameter::operator= - Out of memory when copying the property-value of "
      "an extended notification parameter"}},
    {"log status",
     [] { return Cloning<BACnetLogData>("0A 05 40"); },
     {"BACnetLogData::Clone - Failed to clone the log status",
      "BACnetLogData::Clone - Out of memory when cloning "
      "BACnetLogData"},
     {"BACnetLogData::operator= - failed to clone value"}},
    {"log data",
     [] { return Cloning<BACnetLogData>("1E 09 01 68 1F"); },
     {"BACnetLogData::Clone - Failed to clone a single log data offset=[0]",
      "BACnetLogData::Clone - Failed to clone a single log data offset=[1]"},
     {"operator = - failed to clone/insert list entry"}},
    {"time change",
     [] { return Cloning<BACnetLogData>("2C 40 60 00 00"); },
     {"BACnetLogData::Clone - Failed to clone the time change"}},
    {"a log multiple record",
     [] { return Decoding<BACnetLogMultipleRecord>("0E A4 7C 05 01 03 B4 0C 00 00 00 0F 1E 2C 40 60 00 00 1F"); },
     {"BACnetLogMultipleRecord::Decode - Out of memory when creating a new log data object"}},
    {"an event log notification",
     [] {
       // No message is required here, so the list of expected lines is empty: the row checks the
       // decoded value or its error, and that the datum's own Decode logs no line containing "Out
       // of memory".
       return Decoding<BACnetEventLogDatum>(
           "1E 09 01 1C 02 00 00 04 2C 00 00 00 02 3E 19 10 3F 49 04 59 64 69 05 89 00 B9 03 1F");
     },
     {},
     {"BACnetEventLogDatum::Decode - Out of memory"}},
    {"an object's property value",
     [] { return Cloning<BACnetObjectPropertyValue>("0C 00 00 00 01 19 55 3E 44 42 C8 00 00 3F"); },
     {"BACnetObjectPropertyValue::operator= - failed to clone propertyValue",
      "BACnetObjectPropertyValue::operator= - failed to copy the propertyValue",
      "BACnetObjectPropertyValue::Clone - Out of memory when cloning BACnetObjectPropertyValue"}},
    {"a priority value",
     [] { return Cloning<BACnetPriorityValue>("44 42 C8 00 00"); },
     {"BACnetPriorityValue::operator= - failed to copy the priority value"}},
    {"a plain copy of a priority value",
     [] {
       // Built apart from Cloning because the copy constructor is under test, not Clone. The copy
       // lives on the stack, so there is no null outcome: a failed copy is an object that is
       // invalid and holds no value.
       auto source = std::make_shared<BACnetPriorityValue>(Decoded<BACnetPriorityValue>("44 42 C8 00 00"));
       return Operation([source](size_t) {
         const BACnetPriorityValue copy(*source);
         return copy.IsValid() ? copy.IsEqual(*source) : !copy.GetValue();
       });
     },
     {"BACnetPriorityValue::operator= - failed to copy the priority value"},
     {"Clone - failed to clone value"}},
    {"a change-of-discrete-value new value",
     [] { return Cloning<BACnetNotificationParametersChangeOfDiscreteValueNewValue>("91 03"); },
     {"BACnetNotificationParametersChangeOfDiscreteValueNewValue::Clone - Out of memory when cloning "
      "BACnetNotificationParametersChangeOfDiscreteValue",
      "BACnetNotificationParametersChangeOfDiscreteValueNewValue::Clone - failed to set the cloned object as "
      "primitive"}},
    {"a change-of-discrete-value new date-time",
     [] {
       return Cloning<BACnetNotificationParametersChangeOfDiscreteValueNewValue>("0E A4 7C 05 01 03 B4 0C 00 00 00 0F");
     },
     {"BACnetNotificationParametersChangeOfDiscreteValueNewValue::Clone - failed to set the cloned object as "
      "datetime"}},
    {"change-of-discrete-value parameters",
     [] { return Cloning<BACnetNotificationParametersChangeOfDiscreteValue>("0E 91 03 0F 1A 04 00"); },
     {"BACnetNotificationParametersChangeOfDiscreteValueNewValue::operator= - failed to clone the primitive when "
      "copying BACnetNotificationParametersChangeOfDiscreteValueNewValue"},
     {"operator= - failed to clone value"}},
    // A value that gives no texts of its own keeps the codec's.
    {"a time value",
     [] { return Cloning<BACnetTimeValue>("B4 0C 00 00 00 44 42 C8 00 00"); },
     {"BACnetTimeValue::operator= - failed to clone value"}},
    {"a time value decoded",
     [] { return Decoding<BACnetTimeValue>("B4 0C 00 00 00 44 42 C8 00 00"); },
     {"BACnetTimeValue::Decode - Out of memory"}},
    {"out-of-range event values",
     [] {
       // The limits are 0.0 and 100.0 (44 00 00 00 00 and 44 42 C8 00 00). This set-up belongs to
       // prepare, so its allocations are not among those that fail.
       const auto parameters = Decoded<BACnetFaultParameter>("6E 0E 44 00 00 00 00 0F 1E 44 42 C8 00 00 1F 6F");
       std::shared_ptr<BACnetFaultAlgorithm> algorithm =
           BACnetFaultAlgorithm::FaultAlgorithmFactoryByFaultType(FaultType::faultOutOfRange);
       EXPECT_TRUE(algorithm->ApplyFaultParameters(*parameters.GetParameter()));
       // 105.0 lies above the maximum of 100.0, so Run reports toFault, and CreateEventValues is
       // then asked of an algorithm that has found a fault.
       BACnetAbstractSyntaxType value(TryMake<BACnetPrimitiveREAL>(105.0f));
       EXPECT_EQ(algorithm->Run({value, ObjectType::analogInput, nullptr}, nullptr), RunResult::toFault);
       return Operation([algorithm](size_t) {
         BACnetFaultAlgorithm::EventValues slot;
         const bool isMade = algorithm->CreateEventValues(slot);
         // True has to come with valid event values that hold exactly one property value, and
         // false with an empty slot; a half-filled slot is unsound either way.
         return isMade ? slot && slot->IsValid() && slot->GetPropertyValueCount() == 1 : !slot;
       });
     },
     {"BACnetOutOfRangeFaultAlgorithm::CreateEventValues - out of memory when creating the eventValues",
      "BACnetOutOfRangeFaultAlgorithm::CreateEventValues - out of memory when creating the propertyValue",
      "BACnetOutOfRangeFaultAlgorithm::CreateEventValues - failed to set the REAL value to the propertyValue",
      "BACnetOutOfRangeFaultAlgorithm::CreateEventValues - failed to insert the propertyValue into the "
      "changeOfReliability notification parameters"}},
};

// Each operation runs with its first allocation failing, then its second, and so on, until it needs no more: every
// run leaves a sound result, and the lines that only a failure reaches are written in the words of the value's own.
TEST(OutOfMemory, EachFailureIsToldInItsOwnWordsAndLeavesASoundValue) {
  if (!FailingAllocator::kIsReplaced) GTEST_SKIP() << "the sanitizers' allocator cannot be made to fail";
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.name);
    // Outside the loop, so that it gathers the lines of all runs of the case; a message needs to
    // appear in only one of them.
    LogCapture log;
    std::vector<size_t> unsound;
    // An operation that allocates three times runs four times: nth 1 to 3 each hit an allocation,
    // nth 4 hits none and ends the loop. That last run is checked for soundness as well.
    for (size_t nth = 1;; ++nth) {
      const Operation operation = test.prepare();
      FailingAllocator::FailAt(nth);
      bool isSound = false;
      try {
        // isSound stays false when std::bad_alloc gets out of the operation, so an exception that
        // the stack lets through is recorded as unsound.
        isSound = operation(nth);
      } catch (const std::bad_alloc&) {
        // Left the stack.
      }
      // Disarmed before the test allocates for itself, as push_back below may. The answer tells
      // whether the nth allocation was reached.
      const bool hasFailed = FailingAllocator::StopFailing();
      if (!isSound) unsound.push_back(nth);
      if (!hasFailed) break;
      // Keeps the loop from going on without end: a run with nth 500 that still had an allocation
      // to fail ends the test.
      ASSERT_LT(nth, 500u);
    }
    const std::vector<std::string> lines = Lines(log.Take());
    EXPECT_THAT(unsound, testing::IsEmpty());
    for (const std::string& line : test.lines) EXPECT_TRUE(HasLine(lines, line)) << line;
    for (const std::string& line : test.absent) EXPECT_FALSE(HasLine(lines, line)) << line;
  }
}

}  // namespace
}  // namespace QVRBACnetStack

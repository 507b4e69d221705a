// The constructed values' own ways in, each with its allocations failing in turn: the copies of the classes whose
// members hold text, octets, bits or a list, and the constructors, setters, makers and readings of each family of
// values, on the paths that they take and on those that they refuse. A value that says it is valid is what it is with
// no failure; one whose setter refused is invalid or as it was; and a reading reads what it reads with no failure.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "stack/encoding/BACnetStackErrorContainer.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/Samples.h"
#include "stack/services/discovery/BACnetIAmRequest.h"
#include "stack/types/BACnetError.h"
#include "stack/types/BACnetHealth.h"
#include "stack/types/BACnetMessageClass.h"
#include "stack/types/BACnetOptionalValues.h"
#include "stack/types/access/BACnetAccessRule.h"
#include "stack/types/access/BACnetAssignedAccessRights.h"
#include "stack/types/access/BACnetAuthenticationFactor.h"
#include "stack/types/access/BACnetAuthenticationFactorFormat.h"
#include "stack/types/access/BACnetCredentialAuthenticationFactor.h"
#include "stack/types/access/BACnetPortPermission.h"
#include "stack/types/addressing/BACnetAddressBinding.h"
#include "stack/types/addressing/BACnetDestination.h"
#include "stack/types/addressing/BACnetHostNPort.h"
#include "stack/types/addressing/BACnetProcessIdSelection.h"
#include "stack/types/addressing/BACnetRecipient.h"
#include "stack/types/addressing/Subordinate.h"
#include "stack/types/authorization/BACnetAuthorizationPolicy.h"
#include "stack/types/authorization/BACnetAuthorizationScopeDescription.h"
#include "stack/types/authorization/BACnetAuthorizationStatus.h"
#include "stack/types/authorization/BACnetObjectSelector.h"
#include "stack/types/control/BACnetActionList.h"
#include "stack/types/control/BACnetChannelValue.h"
#include "stack/types/control/BACnetColorCommand.h"
#include "stack/types/control/BACnetLightingCommand.h"
#include "stack/types/control/BACnetPriorityArray.h"
#include "stack/types/control/BACnetPriorityValue.h"
#include "stack/types/control/BACnetShedLevel.h"
#include "stack/types/control/BACnetValueSource.h"
#include "stack/types/control/LightingRanges.h"
#include "stack/types/cov/BACnetCOVMultipleSubscription.h"
#include "stack/types/cov/BACnetCOVSubscription.h"
#include "stack/types/cov/BACnetCovReference.h"
#include "stack/types/cov/BACnetCovSubscriptionSpecification.h"
#include "stack/types/cov/BACnetEventNotificationSubscription.h"
#include "stack/types/events/BACnetEventSummary.h"
#include "stack/types/events/BACnetPropertyStates.h"
#include "stack/types/events/event/BACnetEventParameter.h"
#include "stack/types/events/event/BACnetEventParameterExtended.h"
#include "stack/types/events/event/EventArms.h"
#include "stack/types/events/fault/BACnetFaultParameter.h"
#include "stack/types/events/fault/BACnetFaultParameterFaultExtended.h"
#include "stack/types/events/fault/BACnetFaultParameterFaultOutOfRange.h"
#include "stack/types/events/fault/FaultArms.h"
#include "stack/types/events/notification/AnyValueArms.h"
#include "stack/types/events/notification/BACnetNotificationParameters.h"
#include "stack/types/events/notification/BACnetNotificationParametersChangeOfReliability.h"
#include "stack/types/events/notification/BACnetNotificationParametersExtended.h"
#include "stack/types/events/notification/NewValueArms.h"
#include "stack/types/lifts/BACnetAssignedLandingCalls.h"
#include "stack/types/lifts/BACnetLandingCall.h"
#include "stack/types/lifts/BACnetLandingCallStatus.h"
#include "stack/types/lifts/BACnetLandingDoor.h"
#include "stack/types/lifts/BACnetLandingDoorStatus.h"
#include "stack/types/lifts/BACnetLiftCarCallList.h"
#include "stack/types/logs/BACnetAuditLogRecord.h"
#include "stack/types/logs/BACnetAuditNotification.h"
#include "stack/types/logs/BACnetEventLogDatum.h"
#include "stack/types/logs/BACnetEventLogRecord.h"
#include "stack/types/logs/BACnetLogData.h"
#include "stack/types/logs/BACnetLogDatum.h"
#include "stack/types/logs/BACnetLogMultipleRecord.h"
#include "stack/types/logs/BACnetLogRecord.h"
#include "stack/types/logs/BACnetSingleLogData.h"
#include "stack/types/metering/BACnetScale.h"
#include "stack/types/properties/BACnetDeviceObjectPropertyValue.h"
#include "stack/types/properties/BACnetNameValue.h"
#include "stack/types/properties/BACnetObjectPropertyValue.h"
#include "stack/types/properties/BACnetObjectSpecifier.h"
#include "stack/types/properties/BACnetPropertyAccessResult.h"
#include "stack/types/properties/BACnetPropertyReference.h"
#include "stack/types/properties/BACnetPropertyValue.h"
#include "stack/types/properties/BACnetReadAccessResult.h"
#include "stack/types/properties/BACnetReadAccessSpecification.h"
#include "stack/types/properties/lists/BACnetListOfReadAccessSpecifications.h"
#include "stack/types/properties/lists/BACnetReadResult.h"
#include "stack/types/properties/lists/BACnetWriteAccessSpecification.h"
#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"
#include "stack/types/references/BACnetDeviceObjectReference.h"
#include "stack/types/references/BACnetObjectPropertyReference.h"
#include "stack/types/sc/BACnetSCDirectConnection.h"
#include "stack/types/sc/BACnetSCFailedConnectionRequest.h"
#include "stack/types/sc/BACnetSCHubConnection.h"
#include "stack/types/sc/BACnetSCHubFunctionConnection.h"
#include "stack/types/tables/BACnetBDTEntry.h"
#include "stack/types/tables/BACnetDeviceAddressProxyTableEntry.h"
#include "stack/types/tables/BACnetVTSession.h"
#include "stack/types/time/BACnetCalendarEntry.h"
#include "stack/types/time/BACnetDailySchedule.h"
#include "stack/types/time/BACnetDateRange.h"
#include "stack/types/time/BACnetDateTime.h"
#include "stack/types/time/BACnetSpecialEvent.h"
#include "stack/types/time/BACnetTimeStamp.h"
#include "stack/types/time/BACnetTimeValue.h"
#include "stack/types/time/BACnetWeekNDay.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

// Adds nothing to the fixture that it derives from; its own name keeps the sweeps of this file in
// one suite, which a test filter can choose.
class OutOfMemoryOfTypes : public OutOfMemory {};

// Everything that a value shows of itself: validity, octets and marks.
template <class T>
std::string StateOf(const T& value) {
  // One text for the three parts lets a single comparison judge them together: two values with the
  // same octets still differ if one of them is invalid or carries other marks. Building the text
  // takes memory, so it is called from the preparation and the check of a trial and not from the
  // act between them.
  return std::string(value.IsValid() ? "valid " : "invalid ") + ToHex(EncodingOf(value)) + " " + MarksOf(value);
}

// `call` on a value that `before` prepared: answered true, the value is what it is with no failure; refused, it is
// invalid or as it was. A call may refuse with no failure too: its refusal is then the path that it takes.
template <class T>
Operation Calling(std::string name, std::function<void(T&)> before, std::function<bool(T&)> call) {
  // Held by a shared pointer because the lambdas below outlive this function and are copied with
  // the operation. Filled once, when the operation is built, it is then read by the check of each
  // trial.
  const auto expected = std::make_shared<std::string>();
  {
    // The reference run, on a value of its own. The answer of the call is dropped on purpose,
    // since a call that refuses is as good a case as one that succeeds. SetTime(25, 0, 0, 0), for
    // example, leaves here the state that follows a plain refusal.
    T value;
    before(value);
    call(value);
    *expected = StateOf(value);
  }
  // The outer lambda builds a fresh trial each time it is called, with its own value, its own copy
  // of the state and its own answer. What a failed run did to one value therefore cannot reach the
  // next run.
  return {std::move(name), [=] {
            auto value = std::make_shared<T>();
            before(*value);
            // Taken after the preparation and before the call, for the rule that a refusal may
            // leave the value as it was. With a preparation that sets process 7, "as it was" means
            // process 7 and not an empty value.
            auto unchanged = std::make_shared<std::string>(StateOf(*value));
            // Starts as false, so a call that did not come to its end counts as a refusal and is
            // judged by the rule for refusals.
            auto answer = std::make_shared<bool>(false);
            // The act is nothing but the call and the storing of a bool. Whatever else needs
            // memory stands in the preparation or in the check, so that the failures fall on the
            // call's own allocations.
            return Trial{[=] { *answer = call(*value); },
                         [=]() -> std::string {
                           const std::string state = StateOf(*value);
                           // True is a promise that the work is done in full. If SetPercent(50)
                           // answered true and the octets were not those of the reference run, the
                           // text returned here would report it; an empty text means that the
                           // trial passed.
                           if (*answer) return state == *expected ? "" : "answered true, and is " + state;
                           // Two outcomes pass after a refusal: an invalid value, which nobody
                           // will take for a good one, and an untouched one. What is reported is
                           // the third, a value that calls itself valid and is neither what it was
                           // nor what was asked for.
                           if (!value->IsValid() || state == *unchanged) return {};
                           return "refused, and changed to " + state;
                         }};
          }};
}

// The form for a call that needs no preparation: the value starts as its default constructor
// leaves it. The number of arguments tells the two forms apart, and the empty lambda lets both
// share one set of rules.
template <class T>
Operation Calling(std::string name, std::function<bool(T&)> call) {
  return Calling<T>(
      std::move(name), [](T&) {}, std::move(call));
}

// A value that `make` makes: none, invalid, or what it makes with no failure.
template <class T>
Operation Making(std::string name, std::function<std::unique_ptr<T>()> make) {
  // Works as Calling does, with a reference made once and a fresh trial each time, but there is no
  // earlier state to fall back on: the outcomes that pass are none, invalid, and equal to the
  // reference.
  const auto expected = std::make_shared<std::string>();
  {
    // Made while the operation is built. A maker that gives nothing even here would make each
    // trial pass, as none is an accepted outcome, so the expectation reports it by name.
    const std::unique_ptr<T> value = make();
    EXPECT_TRUE(value) << name;
    if (value) *expected = StateOf(*value);
  }
  return {std::move(name), [=] {
            // A lambda that captures by copy cannot hold a unique_ptr, so the result lives in a
            // shared slot that the act fills and the check reads. The slot itself is allocated
            // before the act begins.
            auto made = std::make_shared<std::unique_ptr<T>>();
            return Trial{[=] { *made = make(); },
                         [=]() -> std::string {
                           // The order of the tests matters: the pointer is looked at before it is
                           // followed, and validity before the octets. An invalid value passes
                           // whatever it holds, as its validity already tells a user not to rely
                           // on it.
                           if (!*made || !(*made)->IsValid() || StateOf(**made) == *expected) return {};
                           return "made " + StateOf(**made);
                         }};
          }};
}

// A value made on the stack by a constructor, and taken off it while nothing fails.
template <class T, class... Arguments>
Operation Constructing(std::string name, Arguments... arguments) {
  // The arguments are copied into the lambda, since the constructor runs again for each trial,
  // long after the caller's arguments are gone. Their types are deduced, which is why the callers
  // write 1u or name an optional in full.
  return Making<T>(std::move(name), [=] {
    // An optional keeps the value inside itself, so no allocation is made for the object. The
    // failures then meet what the constructor of T allocates for its members, which a make_unique
    // in this place would mix with its own.
    std::optional<T> value;
    value.emplace(arguments...);
    // Placed after the construction on purpose. One line earlier, it would shield the very
    // constructor under test; without it, moving the finished value to the heap could fail and
    // look like a fault of the constructor.
    const FailingAllocator::Pause pause;
    return std::make_unique<T>(std::move(*value));
  });
}

// What `read` reads of a value that `before` prepared, as numbers, which take no memory: the same as with no failure.
using Readings = std::array<int64_t, 4>;

// For const readings. The check is stricter than in Calling: there is no refusal to fall back on,
// so a reading under failure has to give the same numbers or is reported.
template <class T>
Operation Reading(std::string name, std::function<void(T&)> before, std::function<Readings(const T&)> read) {
  // One prepared value serves the reference and all trials, because the reading gets it as const.
  // The preparation runs once, while the operation is built, so its setters are not part of the
  // sweep.
  const auto value = std::make_shared<T>();
  before(*value);
  const auto expected = std::make_shared<Readings>(read(*value));
  return {std::move(name), [=] {
            // A new array, with its four places at zero. A reader that fills fewer than four
            // leaves the rest at zero on both sides, so the unused places compare equal.
            auto answer = std::make_shared<Readings>();
            return Trial{[=] { *answer = read(*value); },
                         [=]() -> std::string { return *answer == *expected ? "" : "reads otherwise"; }};
          }};
}

// None becomes -1, which keeps it apart from a stored zero. A fraction is cut off by the cast: an
// increment of 0.5 reads as 0 and a time change of 3.5 as 3, both still different from none.
template <class Number>
int64_t NumberOf(const std::optional<Number>& number) {
  return number ? static_cast<int64_t>(*number) : -1;
}

int64_t NumberOf(const BACnetObjectIdentifier& object) {
  // The type goes into the upper 32 bits and the instance into the lower, so that a change in
  // either changes the number. Device 9, with type 8, gives 8 * 4'294'967'296 + 9 =
  // 34'359'738'377. The widening to 64 bits has to come before the shift, as a shift by 32 is
  // undefined for a 32-bit integer.
  return int64_t{static_cast<uint16_t>(object.GetObjectType())} << 32 | object.GetInstance();
}

// The template for optionals would also match, but could not cast an identifier to a number. Being
// a plain function for exactly this type, this overload is preferred to it.
int64_t NumberOf(const std::optional<BACnetObjectIdentifier>& object) { return object ? NumberOf(*object) : -1; }

// A text is reduced to its hash because keeping a copy would need memory in the middle of the
// sweep. The hash depends on the characters and not on where they lie, and need only be stable
// within one run of the program, where both readings are taken.
int64_t NumberOf(std::string_view text) { return static_cast<int64_t>(std::hash<std::string_view>()(text)); }

// A value that a maker gives on the stack, taken off it while nothing fails.
template <class T>
Operation MakingOnTheStack(std::string name, std::function<T()> make) {
  // The twin of Constructing for functions that return a value. The temporary is moved into the
  // optional before the pause begins, so the maker and that move both meet the failures, and the
  // move to the heap afterwards does not.
  return Making<T>(std::move(name), [=] {
    std::optional<T> value;
    value.emplace(make());
    const FailingAllocator::Pause pause;
    return std::make_unique<T>(std::move(*value));
  });
}

// Its 49 characters are more than the 15 or 22 that the common standard libraries keep inside a
// string object, so holding or copying it takes an allocation that can fail. A shorter text would
// quietly take that path out of the sweep.
const std::string kLongText = "a text that is longer than any short string holds";
// Six octets, the length of a virtual MAC address in BACnet/SC.
const std::vector<uint8_t> kVmac = {1, 2, 3, 4, 5, 6};
// Sixteen octets, the length of a UUID. The parentheses matter: with braces this would be a list
// of the two octets 16 and 0x5A. It also serves as a VMAC of the wrong length further down.
const std::vector<uint8_t> kUuid(16, 0x5A);
// The form of a BACnet/IP address: four octets for the host and two for the port, high octet
// first, so that 0xBA 0xC0 is 47808.
const std::vector<uint8_t> kMac = {10, 0, 0, 1, 0xBA, 0xC0};
// A whole and specified time, shared by the cases that need some valid time. It takes no part in a
// sweep itself: it is built before the tests run.
const BACnetDateTime kTime(1'700'000'000, 0);
const BACnetPrimitiveDATE kDate(124, 5, 31, 5);
// Each of the four parts is specified, unlike in a default-made time, which the cases of "no time"
// use.
const BACnetPrimitiveTIME kNoon(12, 0, 0, 0);

// A container with one REAL, or null. TryMake gives null when memory fails, and a container whose
// value could not be added is thrown away, so that a setter gets either the whole value or
// nothing, and not an empty container that looks like data.
std::unique_ptr<BACnetAbstractSyntaxType> Holding(float value) {
  auto container = TryMake<BACnetAbstractSyntaxType>();
  if (container && !container->Emplace<BACnetPrimitiveREAL>(value)) container.reset();
  return container;
}

// As Holding, but the text brings storage of its own besides the container and its element, which
// gives the setter that takes it one more kind of member to keep or release.
std::unique_ptr<BACnetAbstractSyntaxType> HoldingText() {
  auto container = TryMake<BACnetAbstractSyntaxType>();
  if (container && !container->Emplace<BACnetPrimitiveCharSTRING>(kLongText)) container.reset();
  return container;
}

// Copies

// The first value of class T that a sample holds, itself or nested in it; null for none.
template <class T>
std::shared_ptr<const T> FoundIn(const IRenderable& renderable, unsigned depth = 0) {
  // A value that is of class T but invalid is not taken, yet the search goes on into its elements.
  // The cast also accepts a class derived from T.
  if (const auto* value = dynamic_cast<const T*>(&renderable); value && value->IsValid()) {
    // The value found may be a part of a sample that the caller destroys before it looks at the
    // next one, so a copy is made that stands alone.
    std::unique_ptr<BACnetObjectBase> clone = value->Clone();
    if (auto* copy = dynamic_cast<T*>(clone.get())) {
      // Ownership passes in two steps: the unique_ptr gives up the object, and the shared_ptr
      // takes it by its exact type. Without the release, the object would be deleted twice. If the
      // cast fails instead, the unique_ptr deletes the clone and the search continues.
      clone.release();
      return std::shared_ptr<const T>(copy);
    }
  }
  RenderElementList elements;
  // The depth is tested after the value itself, so a value at depth 17 can still be found but its
  // elements are not entered. The limit keeps the recursion finite; a value that cannot list its
  // elements ends its branch.
  if (depth > 16 || !renderable.GetElements(elements)) return nullptr;
  for (const RenderElement& element : elements) {
    // An element may come without a value, and is then passed over, since the call below follows
    // the pointer.
    if (!element.value) continue;
    // The search goes down into one element before it looks at the next, and the first hit is
    // returned, so the order of the elements decides which of several values is used.
    if (auto found = FoundIn<T>(*element.value, depth + 1)) return found;
  }
  return nullptr;
}

template <class T>
std::shared_ptr<const T> SampleOf() {
  for (const Sample& sample : kSamples) {
    // A pair of family and code for which nothing can be made is skipped and does not end the
    // search.
    std::unique_ptr<BACnetObjectBase> value = Make(sample.family, sample.code);
    if (!value) continue;
    BACnetStackErrorContainer error;
    // The outcome of the decoding is not looked at. FoundIn asks each candidate whether it is
    // valid, and may find a good part inside a sample that is not valid as a whole.
    value->Decode(Hex(sample.hex), error);
    if (auto found = FoundIn<T>(*value)) return found;
  }
  // No sample holds a valid T. The caller reports that by name, so a sample taken out of the table
  // shows up as a failure and not as a case that silently went missing.
  return nullptr;
}

// A copy made whole, or invalid; an assignment over another value likewise: never a valid value that is not its
// source. The source is `built` where given, else a value of T that a sample holds.
template <class T>
void AddCopying(std::string name, std::vector<Operation>& operations, std::shared_ptr<const T> built = nullptr) {
  // The samples are searched only where no source was built, so a class whose samples hold short
  // or no storage can be given a source that has to allocate.
  const std::shared_ptr<const T> source = built ? built : SampleOf<T>();
  EXPECT_TRUE(source && source->IsValid()) << name << ": no value to copy";
  // The expectation above has reported the class already. Returning leaves out its two operations,
  // which would follow a null source, and lets the other classes run.
  if (!source) return;
  // The state is taken from the source and not from a copy of it, so that a copy constructor that
  // loses something is found even in a run where no allocation fails.
  const auto expected = std::make_shared<std::string>(StateOf(*source));
  // The one rule for both operations: invalid passes, and valid must equal the source in octets
  // and marks. It holds the expected text by shared pointer, so the lambdas that copy it stay
  // small and valid after this function returns.
  const auto judged = [expected](const T& made) -> std::string {
    if (!made.IsValid() || StateOf(made) == *expected) return {};
    return "is " + StateOf(made) + " where its source is " + *expected;
  };
  // The name is used again for the second operation, so it is joined here and not moved away.
  operations.push_back(
      {name + "'s copy", [=] {
         // The optional is allocated before the act and is empty, and the copy is then built
         // inside it. The failures thus fall on what the copy constructor allocates. If no copy
         // came about, the optional is still empty and the trial passes.
         auto copy = std::make_shared<std::optional<T>>();
         return Trial{[=] { copy->emplace(*source); }, [=]() -> std::string { return *copy ? judged(**copy) : ""; }};
       }});
  // Assignment gets an operation apart from copying, as it has more to keep in order: the target
  // already exists and must not stay valid with a part of its old and a part of its new contents.
  operations.push_back({name + "::operator=", [=] {
                          auto assigned = std::make_shared<T>();
                          return Trial{[=] { *assigned = *source; }, [=] { return judged(*assigned); }};
                        }});
}

// A value of class T decoded from `hex`.
template <class T>
std::shared_ptr<const T> DecodedFrom(const std::string& hex) {
  // Decoding is a way to reach contents that have no setter used here. It takes place while the
  // operations are built, so its own allocations are not swept.
  auto value = std::make_shared<T>();
  BACnetStackErrorContainer error;
  value->Decode(Hex(hex), error);
  // Names both the class and the octets, because the strings are written by hand: a wrong length
  // in one of them is reported here and not as a puzzling copy later.
  EXPECT_TRUE(value->IsValid()) << typeid(T).name() << " does not decode " << hex;
  return value;
}

// Forty characters, the octets of a long text after its header and character set.
const std::string kFortyCharacters = [] {
  std::string octets;
  // The count is tied to the headers written before each use: the length octet 29 is hexadecimal
  // for 41, that is one octet for the character set and forty characters. A count of 50 would need
  // the length 33. The space in front of each octet lets the text follow whatever was written
  // before it.
  for (int count = 0; count < 40; ++count) octets += " 61";
  return octets;
}();

// Counterpart of DecodedFrom for values made with setters. The class is named by the caller, since
// it cannot be deduced from a generic lambda.
template <class T>
std::shared_ptr<const T> Built(const std::function<void(T&)>& build) {
  auto value = std::make_shared<T>();
  build(*value);
  // The setters in the build functions are called without a look at their answers; a refused one
  // has to show up here, through the validity of the finished value.
  EXPECT_TRUE(value->IsValid()) << typeid(T).name() << " is not valid as built";
  return value;
}

// Each class adds two operations, its copy and its assignment. The source comes from one of three
// places: built by setters, decoded from octets, or found in a sample when no third argument is
// given.
TEST_F(OutOfMemoryOfTypes, CopiesOfValuesThatHoldStorage) {
  Sweep([] {
    std::vector<Operation> operations;
    // The MAC octets are what makes this binding own storage, so they are given here and not left
    // to the contents of a sample.
    AddCopying<BACnetAddressBinding>("BACnetAddressBinding", operations, Built<BACnetAddressBinding>([](auto& value) {
                                       value.SetAddressBinding(7, 5, kMac);
                                     }));
    AddCopying<BACnetRecipient>("BACnetRecipient", operations,
                                Built<BACnetRecipient>([](auto& value) { value.SetAddress(BACnetAddress(5, kMac)); }));
    AddCopying<BACnetValueSource>("BACnetValueSource", operations, Built<BACnetValueSource>([](auto& value) {
                                    value.SetAddress(BACnetAddress(5, kMac));
                                  }));
    AddCopying<BACnetDestination>("BACnetDestination", operations);
    // Of the kinds of entry, the week and day one is chosen here; the date and the date range are
    // set by their own cases in the test of times below.
    AddCopying<BACnetCalendarEntry>("BACnetCalendarEntry", operations,
                                    Built<BACnetCalendarEntry>([](auto& value) { value.SetWeekNDay(5, 2, 3); }));
    AddCopying<BACnetSpecialEvent>("BACnetSpecialEvent", operations);
    AddCopying<BACnetTimeValue>("BACnetTimeValue", operations);
    AddCopying<BACnetEventLogRecord>("BACnetEventLogRecord", operations, Built<BACnetEventLogRecord>([](auto& value) {
                                       // The datum is prepared first and then put into the record
                                       // with a time, as the record is checked as a whole when the
                                       // function ends.
                                       BACnetEventLogDatum datum;
                                       datum.SetLogStatus(BACnetPrimitiveBitSTRING({true, false, true}));
                                       value.SetTimestamp(kTime);
                                       value.SetLogDatum(datum);
                                     }));
    AddCopying<BACnetLogMultipleRecord>("BACnetLogMultipleRecord", operations);
    AddCopying<BACnetPropertyValue>("BACnetPropertyValue", operations);
    AddCopying<BACnetPropertyAccessResult>("BACnetPropertyAccessResult", operations);
    AddCopying<BACnetReadAccessResult>("BACnetReadAccessResult", operations);
    AddCopying<BACnetReadAccessSpecification>("BACnetReadAccessSpecification", operations);
    AddCopying<BACnetReadResult>("BACnetReadResult", operations);
    AddCopying<BACnetWriteAccessSpecification>("BACnetWriteAccessSpecification", operations);
    AddCopying<BACnetCovSubscriptionSpecification>("BACnetCovSubscriptionSpecification", operations);
    AddCopying<BACnetDeviceAddressProxyTableEntry>("BACnetDeviceAddressProxyTableEntry", operations);
    // Fills the optional parts too, the error and its details, so that a copy has the most members
    // to carry over and a failure can strike between any two of them.
    AddCopying<BACnetSCHubConnection>("BACnetSCHubConnection", operations,
                                      Built<BACnetSCHubConnection>([](auto& value) {
                                        value.SetConnectionState(SCConnectionState::connected);
                                        value.SetConnectTimestamp(kTime);
                                        value.SetDisconnectTimestamp(kTime);
                                        value.SetError(ErrorClass::communication, ErrorCode::tcpConnectionRefused);
                                        // The long details add an allocation for text after those
                                        // for the times, so one of the late steps of the copy can
                                        // fail when the earlier ones have succeeded.
                                        value.SetErrorDetails(kLongText);
                                      }));
    AddCopying<BACnetHealth>("BACnetHealth", operations, Built<BACnetHealth>([](auto& value) {
                               value.SetTimestamp(kTime);
                               value.SetResult(ErrorClass::property, ErrorCode::valueOutOfRange);
                               // As with the connection above, the text is set after the time and
                               // the result, so that the value holds fixed parts and allocated
                               // ones side by side.
                               value.SetDetails(kLongText);
                             }));
    // Decoded with long texts.
    AddCopying<BACnetAuthorizationScopeDescription>(
        "BACnetAuthorizationScopeDescription", operations,
        DecodedFrom<BACnetAuthorizationScopeDescription>("75 29 00" + kFortyCharacters + " 75 29 00" +
                                                         kFortyCharacters));
    AddCopying<BACnetNameValue>("BACnetNameValue", operations,
                                DecodedFrom<BACnetNameValue>("0D 29 00" + kFortyCharacters));
    AddCopying<BACnetMessageClass>("BACnetMessageClass", operations,
                                   DecodedFrom<BACnetMessageClass>("1D 29 00" + kFortyCharacters));
    // A notification whose source has a long comment, alone and in a record; a status with long error details.
    const std::string notification = "2E 0C 02 00 00 07 2F 49 01 5D 29 00" + kFortyCharacters + " AE 0C 02 00 00 07 AF";
    // The same octets are used alone here and inside a record in the next call. The second adds a
    // level of nesting, where a failure inside the inner value has to make the outer one invalid
    // as well.
    AddCopying<BACnetAuditNotification>("BACnetAuditNotification", operations,
                                        DecodedFrom<BACnetAuditNotification>(notification));
    AddCopying<BACnetAuditLogRecord>(
        "BACnetAuditLogRecord with a notification", operations,
        DecodedFrom<BACnetAuditLogRecord>("0E A4 7C 05 1F 05 B4 0C 00 00 00 0F 1E 1E " + notification + " 1F 1F"));
    // This class and the audit log record each appear twice, here with long contents and below as
    // a sample holds them, so that a copy is tried with different members present. The names
    // differ, so a report tells which of the two it was.
    AddCopying<BACnetAuthorizationStatus>("BACnetAuthorizationStatus with error details", operations,
                                          DecodedFrom<BACnetAuthorizationStatus>("09 00 3D 29 00" + kFortyCharacters));
    // As the samples hold them.
    AddCopying<BACnetAuthorizationStatus>("BACnetAuthorizationStatus", operations);
    AddCopying<BACnetAuditLogRecord>("BACnetAuditLogRecord", operations);
    AddCopying<BACnetAuthorizationPolicy>("BACnetAuthorizationPolicy", operations);
    AddCopying<BACnetCOVMultipleSubscription>("BACnetCOVMultipleSubscription", operations);
    AddCopying<BACnetCredentialAuthenticationFactor>("BACnetCredentialAuthenticationFactor", operations);
    AddCopying<BACnetDeviceObjectPropertyValue>("BACnetDeviceObjectPropertyValue", operations);
    AddCopying<BACnetObjectPropertyValue>("BACnetObjectPropertyValue", operations);
    AddCopying<BACnetVTSession>("BACnetVTSession", operations);
    AddCopying<BACnetActionCommand>("BACnetActionCommand", operations);
    AddCopying<BACnetAssignedLandingCalls>("BACnetAssignedLandingCalls", operations);
    AddCopying<BACnetLandingDoorStatus>("BACnetLandingDoorStatus", operations);
    AddCopying<BACnetLiftCarCallList>("BACnetLiftCarCallList", operations);
    return operations;
  });
}

// Times, calendars and schedules

TEST_F(OutOfMemoryOfTypes, TimesAndCalendars) {
  Sweep([] {
    // A Sunday, thirty days after kDate, which makes the range run forwards. It is a local, so the
    // lambdas that use it must capture a copy, while kDate and kNoon have static storage and need
    // no capture.
    const BACnetPrimitiveDATE later(124, 6, 30, 7);
    // Accepted and refused calls stand side by side, since Calling takes either. Among the
    // refused, -3'000'000'000 seconds is some 95 years before 1970, earlier than the 1900 from
    // which a BACnet date counts, and hour 25 and month 15 are past what a time and a week-and-day
    // can express.
    return std::vector<Operation>{
        Constructing<BACnetDateTime>("BACnetDateTime's constructors", kDate, kNoon),
        Constructing<BACnetDateRange>("BACnetDateRange's constructors", kDate, later),
        Constructing<BACnetTimeStamp>("BACnetTimeStamp's constructors", kDate, kNoon),
        Calling<BACnetDateTime>("BACnetDateTime::SetDateTime",
                                [](auto& value) { return value.SetDateTime(kDate, kNoon); }),
        Calling<BACnetDateTime>("BACnetDateTime::SetTime", [](auto& value) { return value.SetTime(kNoon); }),
        Calling<BACnetDateTime>("BACnetDateTime::SetTime of no time",
                                [](auto& value) { return value.SetTime(BACnetPrimitiveTIME()); }),
        Calling<BACnetDateTime>("BACnetDateTime::SetUnspecified",
                                [](auto& value) {
                                  // This setter's answer is not used, so the lambda answers true
                                  // for it. That holds it to the strict rule: the value must end
                                  // as in the reference run, with no way out through a refusal.
                                  value.SetUnspecified();
                                  return true;
                                }),
        Calling<BACnetDateTime>("BACnetDateTime::DateTimeFromTimeT",
                                [](auto& value) { return value.DateTimeFromTimeT(1'700'000'000, -60); }),
        Calling<BACnetDateTime>("BACnetDateTime::DateTimeFromTimeT before 1900",
                                [](auto& value) { return value.DateTimeFromTimeT(-3'000'000'000, 0); }),
        Reading<BACnetDateTime>(
            "BACnetDateTime::ToTimeT, AfterTime and AtOrBeforeTime", [](auto& value) { value = kTime; },
            [](const auto& value) {
              // The time read, 1'700'000'000, lies between the two that it is compared with, so
              // neither comparison sits on its boundary. The bools widen to 0 and 1 in the array.
              return Readings{NumberOf(value.ToTimeT(60)), value.AfterTime(1'600'000'000, 0),
                              value.AtOrBeforeTime(1'800'000'000, 0)};
            }),
        Calling<BACnetTimeStamp>("BACnetTimeStamp::SetDatetime",
                                 [](auto& value) { return value.SetDatetime(kDate, kNoon); }),
        Calling<BACnetTimeStamp>("BACnetTimeStamp::SetDatetime from a time",
                                 [](auto& value) { return value.SetDatetime(1'700'000'000, 0); }),
        Calling<BACnetTimeStamp>("BACnetTimeStamp::SetTime", [](auto& value) { return value.SetTime(12, 0, 0, 0); }),
        Calling<BACnetTimeStamp>("BACnetTimeStamp::SetTime out of range",
                                 [](auto& value) { return value.SetTime(25, 0, 0, 0); }),
        Calling<BACnetTimeStamp>("BACnetTimeStamp::SetSequenceNumber",
                                 [](auto& value) { return value.SetSequenceNumber(7); }),
        MakingOnTheStack<BACnetTimeStamp>("BACnetTimeStamp::FromSequenceNumber",
                                          [] { return BACnetTimeStamp::FromSequenceNumber(7); }),
        MakingOnTheStack<BACnetTimeStamp>("BACnetTimeStamp::FromTimeT",
                                          [] { return BACnetTimeStamp::FromTimeT(1'700'000'000); }),
        Calling<BACnetWeekNDay>("BACnetWeekNDay::SetValue", [](auto& value) { return value.SetValue(5, 2, 3); }),
        Calling<BACnetWeekNDay>("BACnetWeekNDay::SetValue out of range",
                                [](auto& value) { return value.SetValue(15, 2, 3); }),
        Calling<BACnetCalendarEntry>("BACnetCalendarEntry::SetDate", [](auto& value) { return value.SetDate(kDate); }),
        Calling<BACnetCalendarEntry>(
            "BACnetCalendarEntry::SetDateRange",
            [later](auto& value) { return value.SetDateRange(BACnetDateRange(kDate, later)); }),
        Calling<BACnetCalendarEntry>("BACnetCalendarEntry::SetWeekNDay",
                                     [](auto& value) { return value.SetWeekNDay(5, 2, 3); }),
        Calling<BACnetCalendarEntry>("BACnetCalendarEntry::SetWeekNDay out of range",
                                     [](auto& value) { return value.SetWeekNDay(5, 9, 3); }),
        Calling<BACnetSpecialEvent>("BACnetSpecialEvent::SetCalendarEntry",
                                    [](auto& value) {
                                      // The entry is made inside the call, so its allocations are
                                      // swept with those of the event. The answer of its setter is
                                      // not looked at: the event may be handed an entry that was
                                      // never filled, and is judged by how it ends.
                                      BACnetCalendarEntry entry;
                                      entry.SetWeekNDay(5, 2, 3);
                                      return value.SetCalendarEntry(entry);
                                    }),
        Calling<BACnetSpecialEvent>("BACnetSpecialEvent::SetCalendarReference and SetEventPriority",
                                    [](auto& value) {
                                      // The priority is set only after the reference has been
                                      // accepted. Should the priority then be refused, the
                                      // reference is already in place, and the check accepts that
                                      // only if the event is still invalid.
                                      return value.SetCalendarReference(ObjectType::calendar, 3) &&
                                             value.SetEventPriority(9);
                                    }),
        Calling<BACnetSpecialEvent>("BACnetSpecialEvent::SetCalendarReference to no calendar",
                                    [](auto& value) { return value.SetCalendarReference(ObjectType::analogInput, 3); }),
        Calling<BACnetSpecialEvent>("BACnetSpecialEvent::SetEventPriority out of range",
                                    [](auto& value) { return value.SetEventPriority(0); }),
        Reading<BACnetSpecialEvent>(
            "BACnetSpecialEvent::GetCalendarReference",
            [](auto& value) { value.SetCalendarReference(ObjectType::calendar, 3); },
            [](const auto& value) { return Readings{NumberOf(value.GetCalendarReference())}; }),
        Reading<BACnetDailySchedule>(
            "BACnetDailySchedule::HasDuplicateTimes and HasUnspecificTime",
            [](auto& value) {
              // Two entries at the same time, with different values, give the search for
              // duplicates a pair to find. They are made in the preparation, where nothing fails,
              // so the null that TryMake may give does not occur.
              value.InsertTimeValueAndTakeControl(TryMake<BACnetTimeValue>(kNoon, TryMake<BACnetPrimitiveREAL>(21.5f)));
              value.InsertTimeValueAndTakeControl(TryMake<BACnetTimeValue>(kNoon, TryMake<BACnetPrimitiveREAL>(18.0f)));
            },
            [](const auto& value) {
              // The two entries sit at a wholly specified noon, so the answers concern a schedule
              // that has a duplicate and no wildcard time.
              return Readings{value.HasDuplicateTimes(), value.HasUnspecificTime()};
            }),
    };
  });
}

// References and addresses

TEST_F(OutOfMemoryOfTypes, ReferencesAndAddresses) {
  Sweep([] {
    // Where the arguments go through Constructing, their types are spelled out: a bare 2 would be
    // deduced as int and a pair of empty braces as nothing at all. Direct calls to the setters
    // below can use the plain numbers.
    return std::vector<Operation>{
        Constructing<BACnetDeviceObjectPropertyReference>("BACnetDeviceObjectPropertyReference's constructors",
                                                          ObjectType::analogInput, 1u, PropertyId::presentValue,
                                                          std::optional<uint32_t>(2), std::optional<uint32_t>(9)),
        Calling<BACnetDeviceObjectPropertyReference>(
            "BACnetDeviceObjectPropertyReference::SetDeviceObjectPropertyReference",
            [](auto& value) {
              return value.SetDeviceObjectPropertyReference(ObjectType::analogInput, 1, PropertyId::presentValue, 2, 9);
            }),
        Calling<BACnetDeviceObjectPropertyReference>(
            "BACnetDeviceObjectPropertyReference::SetDeviceObjectPropertyReference out of range",
            [](auto& value) {
              // An object instance has 22 bits, so the largest is 4'194'303. 1u << 23 is
              // 8'388'608, a number that fits a uint32_t and no object identifier, and so gets as
              // far as the setter's own check.
              return value.SetDeviceObjectPropertyReference(ObjectType::analogInput, 1u << 23,
                                                            PropertyId::presentValue);
            }),
        Calling<BACnetDeviceObjectPropertyReference>(
            "BACnetDeviceObjectPropertyReference::SetDeviceIdentifier and UpdateDeviceInstance",
            [](auto& value) {
              // Prepared without a device, so that the call has to add that part to a reference
              // that is otherwise complete, and can then renumber it from 9 to 10.
              value.SetDeviceObjectPropertyReference(ObjectType::analogInput, 1, PropertyId::presentValue);
            },
            [](auto& value) { return value.SetDeviceIdentifier(9) && value.UpdateDeviceInstance(9, 10); }),
        Calling<BACnetDeviceObjectPropertyReference>(
            "BACnetDeviceObjectPropertyReference::SetDeviceIdentifier out of range",
            [](auto& value) { return value.SetDeviceIdentifier(1u << 23); }),
        Reading<BACnetDeviceObjectPropertyReference>(
            "BACnetDeviceObjectPropertyReference's getters",
            [](auto& value) {
              // The optional parts are given, so that the getters have numbers to read. Were they
              // absent, each would read as -1, and a failure that lost one could not be told from
              // the normal answer.
              value.SetDeviceObjectPropertyReference(ObjectType::analogInput, 1, PropertyId::presentValue, 2, 9);
            },
            [](const auto& value) {
              // The identifiers are packed to one number each by NumberOf, so three getters fit in
              // the array, and the fourth place stays zero in both runs.
              return Readings{NumberOf(value.GetObjectIdentifier()), NumberOf(value.GetDeviceIdentifier()),
                              NumberOf(value.GetPropertyArrayIndex())};
            }),
        Constructing<BACnetDeviceObjectReference>("BACnetDeviceObjectReference's constructors",
                                                  std::optional<uint32_t>(9), ObjectType::analogInput, 1u),
        Calling<BACnetDeviceObjectReference>(
            "BACnetDeviceObjectReference::SetDeviceObjectReference",
            [](auto& value) { return value.SetDeviceObjectReference(9, ObjectType::analogInput, 1); }),
        Calling<BACnetDeviceObjectReference>(
            "BACnetDeviceObjectReference::SetDeviceObjectReference out of range",
            [](auto& value) { return value.SetDeviceObjectReference(1u << 23, ObjectType::analogInput, 1); }),
        Calling<BACnetDeviceObjectReference>(
            "BACnetDeviceObjectReference::SetDeviceIdentifier and UpdateDeviceInstance",
            [](auto& value) { value.SetDeviceObjectReference({}, ObjectType::analogInput, 1); },
            [](auto& value) { return value.SetDeviceIdentifier(9) && value.UpdateDeviceInstance(9, 10); }),
        Reading<BACnetDeviceObjectReference>(
            "BACnetDeviceObjectReference's getters",
            [](auto& value) { value.SetDeviceObjectReference(9, ObjectType::analogInput, 1); },
            [](const auto& value) {
              return Readings{NumberOf(value.GetObjectIdentifier()), NumberOf(value.GetDeviceIdentifier())};
            }),
        Constructing<BACnetObjectPropertyReference>("BACnetObjectPropertyReference's constructors",
                                                    BACnetObjectIdentifier{ObjectType::analogInput, 1},
                                                    PropertyId::presentValue, std::optional<uint32_t>(2)),
        Calling<BACnetObjectPropertyReference>(
            "BACnetObjectPropertyReference::SetObjectPropertyReference",
            [](auto& value) {
              // The object identifier is written in braces and made as part of the call.
              return value.SetObjectPropertyReference({ObjectType::analogInput, 1}, PropertyId::presentValue, 2);
            }),
        Reading<BACnetObjectPropertyReference>(
            "BACnetObjectPropertyReference's getters",
            [](auto& value) {
              value.SetObjectPropertyReference({ObjectType::analogInput, 1}, PropertyId::presentValue, 2);
            },
            [](const auto& value) {
              return Readings{NumberOf(value.GetObjectIdentifier()), NumberOf(value.GetPropertyArrayIndex())};
            }),
        Calling<BACnetAddressBinding>("BACnetAddressBinding::SetAddressBinding",
                                      [](auto& value) { return value.SetAddressBinding(7, 5, kMac); }),
        Calling<BACnetAddressBinding>("BACnetAddressBinding::SetAddressBinding out of range",
                                      [](auto& value) { return value.SetAddressBinding(1u << 23, 5, kMac); }),
        Reading<BACnetAddressBinding>(
            "BACnetAddressBinding::GetDeviceIdentifier and Subordinate::Of",
            [](auto& value) { value.SetAddressBinding(7, 5, kMac); },
            [](const auto& value) {
              // The subordinate is derived from the binding inside the reading, so the derivation
              // is swept too. Its device and its MAC enter the braces without a cast, which the
              // compiler allows only for integers that fit an int64_t without narrowing.
              const Subordinate subordinate = Subordinate::Of(value);
              return Readings{NumberOf(value.GetDeviceIdentifier()), subordinate.deviceInstance, subordinate.mac};
            }),
        Calling<BACnetRecipient>(
            "BACnetRecipient::SetDevice",
            [](auto& value) {
              // The primitive is made within the call, so its own allocations are among those that
              // fail, and the recipient may be given one that is not whole.
              return value.SetDevice(BACnetPrimitiveObjectIdentifier(BACnetObjectIdentifier{ObjectType::device, 9}));
            }),
        Calling<BACnetRecipient>("BACnetRecipient::SetDevice of no device",
                                 [](auto& value) {
                                   // The same instance as in the case before, 9, with another
                                   // type. A recipient names a device, so the type alone decides
                                   // the refusal.
                                   return value.SetDevice(BACnetPrimitiveObjectIdentifier(
                                       BACnetObjectIdentifier{ObjectType::analogInput, 9}));
                                 }),
        Reading<BACnetRecipient>(
            "BACnetRecipient::GetDevice",
            [](auto& value) {
              value.SetDevice(BACnetPrimitiveObjectIdentifier(BACnetObjectIdentifier{ObjectType::device, 9}));
            },
            [](const auto& value) { return Readings{NumberOf(value.GetDevice())}; }),
        Calling<BACnetDestination>("BACnetDestination::SetRecipientDevice",
                                   [](auto& value) { return value.SetRecipientDevice(9); }),
        Calling<BACnetDestination>("BACnetDestination::SetRecipientDevice out of range",
                                   [](auto& value) { return value.SetRecipientDevice(1u << 23); }),
        Reading<BACnetDestination>(
            "BACnetDestination's getters and IsValidDayAndTime", [](auto& value) { value.SetRecipientDevice(9); },
            [](const auto& value) {
              // The day and time are asked about at a fixed moment, so the answer does not depend
              // on when or where the test runs. The casts are for the enumeration, which does not
              // turn into a number by itself.
              return Readings{value.GetRecipientDeviceInstance(),
                              static_cast<int64_t>(value.GetRecipientDeviceObjectType()),
                              value.IsValidDayAndTime(1'700'000'000, 0)};
            }),
        Calling<BACnetHostAddress>(
            "BACnetHostAddress::SetNone over a name", [](auto& value) { value.SetHostAddressName(kLongText); },
            [](auto& value) { return value.SetNone(); }),
        Reading<BACnetHostAddress>(
            "BACnetHostAddress::GetHostAddressName and GetHostAddressNameLength",
            [](auto& value) { value.SetHostAddressName(kLongText); },
            [](const auto& value) {
              // The hash tells whether the characters are the same and the length whether all of
              // them are there. The length is cast because a size_t in braces would be a narrowing
              // conversion.
              return Readings{NumberOf(value.GetHostAddressName()),
                              static_cast<int64_t>(value.GetHostAddressNameLength())};
            }),
        Calling<BACnetHostNPort>(
            "BACnetHostNPort::SetHostNone and SetPort", [](auto& value) { value.SetHostName(kLongText); },
            [](auto& value) { return value.SetHostNone() && value.SetPort(47808); }),
        Calling<BACnetProcessIdSelection>("BACnetProcessIdSelection::SetProcessIdentifier",
                                          [](auto& value) { return value.SetProcessIdentifier(7); }),
        Calling<BACnetProcessIdSelection>(
            "BACnetProcessIdSelection::SetNull", [](auto& value) { value.SetProcessIdentifier(7); },
            [](auto& value) { return value.SetNull(); }),
    };
  });
}

// Values of control, logs, lifts and access

TEST_F(OutOfMemoryOfTypes, ControlLogsLiftsAndAccess) {
  Sweep([] {
    // Made before the sweep and captured by copy below, so the bits themselves are not in question
    // when the record that takes them is tried.
    const BACnetPrimitiveBitSTRING flags(std::vector<bool>{true, false, true, false});
    // The source of the two coercions. It is shared and read through the pointer, so both
    // operations start from the same REAL and only what the coercion itself allocates can fail.
    const auto real = std::make_shared<BACnetAbstractSyntaxType>();
    real->Emplace<BACnetPrimitiveREAL>(21.5f);
    return std::vector<Operation>{
        Calling<BACnetLightingCommand>("BACnetLightingCommand's setters",
                                       [](auto& value) {
                                         // Joined by &&, so one refusal ends the chain and the
                                         // whole call answers false. The numbers lie inside the
                                         // ranges of BACnet: a level up to 100 percent, a fade of
                                         // at least 100 milliseconds and a priority from 1 to 16.
                                         return value.SetOperation(LightingOperation::fadeTo) &&
                                                value.SetTargetLevel(50.0f) && value.SetFadeTime(2000) &&
                                                value.SetPriority(8);
                                       }),
        Calling<BACnetLightingCommand>("BACnetLightingCommand's setters of a ramp and a step",
                                       [](auto& value) {
                                         return value.SetOperation(LightingOperation::rampTo) &&
                                                value.SetRampRate(10.0f) && value.SetStepIncrement(1.0f);
                                       }),
        Calling<BACnetLightingCommand>("BACnetLightingCommand's setters out of range",
                                       [](auto& value) {
                                         // Joined by ||, unlike the chains of accepted calls: a
                                         // refusal lets the next setter run, so with five refusals
                                         // all five are tried, while && would stop at the first.
                                         // Each number is just or well outside its range: 200 and
                                         // 500 are above 100, 0 is below the smallest ramp rate, 1
                                         // below the shortest fade, and 17 above the last
                                         // priority.
                                         return value.SetTargetLevel(200.0f) || value.SetRampRate(0.0f) ||
                                                value.SetStepIncrement(500.0f) || value.SetFadeTime(1) ||
                                                value.SetPriority(17);
                                       }),
        Reading<BACnetLightingCommand>(
            "BACnetLightingCommand::AreFieldsInRange and ParameterRange::Admits",
            [](auto& value) { value.SetTargetLevel(50.0f); },
            [](const auto& value) {
              // The first reading concerns a command with its level at 50. The second asks the
              // range itself about 150, beyond 100 percent, with a REAL that is made during the
              // reading and may therefore meet a failure.
              return Readings{value.AreFieldsInRange(), kLightingLevels.Admits(BACnetPrimitiveREAL(150.0f))};
            }),
        Calling<BACnetChannelValue>("BACnetChannelValue::SetConstructedArm",
                                    [](auto& value) {
                                      // The command is made inside the call and can be null. The
                                      // test of the pointer comes first in the &&, so the setter
                                      // is not reached without a command and the lambda answers
                                      // false, which counts as a refusal.
                                      auto command = TryMake<BACnetColorCommand>();
                                      return command && value.SetConstructedArm(BACnetChannelValue::colorCommand,
                                                                                std::move(command));
                                    }),
        Calling<BACnetAbstractSyntaxType>("BACnetChannelValue::CoerceToDatatype",
                                          [real](auto& value) {
                                            // The value under test is the container that receives
                                            // the result, not the channel value, whose function is
                                            // a static one. That is why this operation is made for
                                            // BACnetAbstractSyntaxType: it is the output that must
                                            // be whole, invalid or untouched.
                                            return BACnetChannelValue::CoerceToDatatype(
                                                *real, Datatype::unsignedInteger, value);
                                          }),
        Calling<BACnetAbstractSyntaxType>("BACnetChannelValue::CoerceToDatatype to a text",
                                          [real](auto& value) {
                                            // The same REAL with a text as its goal. Whether such
                                            // a coercion is accepted or refused need not be known
                                            // here, as the reference run settles what a true
                                            // answer has to look like.
                                            return BACnetChannelValue::CoerceToDatatype(
                                                *real, Datatype::characterString, value);
                                          }),
        Reading<BACnetColorCommand>(
            "BACnetColorCommand's getters", [](auto&) {},
            [](const auto& value) {
              // Reads a command as its constructor leaves it. An absent field reads as -1 through
              // NumberOf, so a getter that turned nothing into a zero under failure would be
              // noticed.
              return Readings{NumberOf(value.GetTargetColorTemperature()), NumberOf(value.GetFadeTime()),
                              NumberOf(value.GetRampRate()), NumberOf(value.GetStepIncrement())};
            }),
        Calling<BACnetPriorityArray>("BACnetPriorityArray::SetPriorityValueAndTakeControl out of range",
                                     [](auto& value) {
                                       // Indices run from 0, so the count of slots is the first
                                       // index past the end. The setter takes over the REAL even
                                       // when it refuses the index, and TryMake may hand it null
                                       // when memory fails first.
                                       return value.SetPriorityValueAndTakeControl(TryMake<BACnetPrimitiveREAL>(5.0f),
                                                                                   BACnetPriorityArray::kSlotCount);
                                     }),
        Reading<BACnetPriorityArray>(
            "BACnetPriorityArray::GetPriorityValue and GetHighestPriorityValue",
            [](auto& value) { value.SetPriorityValueAndTakeControl(TryMake<BACnetPrimitiveREAL>(5.0f), 8); },
            [](const auto& value) {
              // Whether there is a value is enough here, so the pointers become bools. The
              // preparation filled index 8 alone, which makes that same slot the highest one in
              // use.
              return Readings{value.GetPriorityValue(8) != nullptr, value.GetHighestPriorityValue() != nullptr};
            }),
        Calling<BACnetPriorityValue>("BACnetPriorityValue::SetPriorityValueAndTakeControl",
                                     [](auto& value) {
                                       // A text needs storage beyond the primitive itself, so this
                                       // arm can fail after the primitive exists, which a REAL
                                       // would not show.
                                       return value.SetPriorityValueAndTakeControl(
                                           TryMake<BACnetPrimitiveCharSTRING>(kLongText));
                                     }),
        Reading<BACnetPriorityValue>(
            "BACnetPriorityValue::GetValueDatatype and IsRelinquished",
            [](auto& value) { value.SetPriorityValueAndTakeControl(TryMake<BACnetPrimitiveREAL>(5.0f)); },
            [](const auto& value) {
              // The datatype is an enumeration and needs a cast, while the bool beside it widens
              // without one.
              return Readings{static_cast<int64_t>(value.GetValueDatatype()), value.IsRelinquished()};
            }),
        Calling<BACnetShedLevel>("BACnetShedLevel::SetPercent", [](auto& value) { return value.SetPercent(50); }),
        Calling<BACnetShedLevel>("BACnetShedLevel::SetLevel", [](auto& value) { return value.SetLevel(3); }),
        Calling<BACnetShedLevel>("BACnetShedLevel::SetAmount", [](auto& value) { return value.SetAmount(2.5f); }),
        Calling<BACnetValueSource>("BACnetValueSource::SetNone", [](auto& value) { return value.SetNone(); }),
        Calling<BACnetValueSource>(
            "BACnetValueSource::SetObject",
            [](auto& value) { return value.SetObject(BACnetDeviceObjectReference(9, ObjectType::analogValue, 1)); }),
        Calling<BACnetValueSource>("BACnetValueSource::SetAddress",
                                   [](auto& value) { return value.SetAddress(BACnetAddress(5, kMac)); }),
        Calling<BACnetLogDatum>("BACnetLogDatum::SetTimeChange", [](auto& value) { return value.SetTimeChange(3.5f); }),
        Calling<BACnetEventLogDatum>("BACnetEventLogDatum::SetTimeChange",
                                     [](auto& value) { return value.SetTimeChange(3.5f); }),
        Calling<BACnetLogData>("BACnetLogData::SetTimeChange", [](auto& value) { return value.SetTimeChange(3.5f); }),
        Reading<BACnetLogData>(
            "BACnetLogData's getters", [](auto& value) { value.SetTimeChange(3.5f); },
            [](const auto& value) {
              // The value holds a time change, so the first three getters ask for arms that are
              // not set and the last for the one that is. Its 3.5 reads as 3, which differs from
              // the -1 of an empty answer.
              return Readings{static_cast<int64_t>(value.GetLogDataSize()), value.GetSingleLogData(0) != nullptr,
                              value.GetLogStatus() != nullptr, NumberOf(value.GetTimeChange())};
            }),
        Calling<BACnetSingleLogData>("BACnetLoggedValue::SetBooleanValue",
                                     [](auto& value) { return value.SetBooleanValue(true); }),
        Calling<BACnetSingleLogData>("BACnetLoggedValue::SetRealValue",
                                     [](auto& value) { return value.SetRealValue(21.5f); }),
        Calling<BACnetSingleLogData>("BACnetLoggedValue::SetEnumeratedValue",
                                     [](auto& value) { return value.SetEnumeratedValue(3); }),
        Calling<BACnetSingleLogData>("BACnetLoggedValue::SetUnsignedValue",
                                     [](auto& value) { return value.SetUnsignedValue(7); }),
        Calling<BACnetSingleLogData>("BACnetLoggedValue::SetIntegerValue",
                                     [](auto& value) { return value.SetIntegerValue(-7); }),
        Calling<BACnetSingleLogData>("BACnetLoggedValue::SetNullValue",
                                     [](auto& value) { return value.SetNullValue(); }),
        Calling<BACnetSingleLogData>(
            "BACnetLoggedValue::SetFailure",
            [](auto& value) { return value.SetFailure(ErrorClass::property, ErrorCode::unknownProperty); }),
        Calling<BACnetLogRecord>("BACnetLogRecord::SetLogRecord of a failure",
                                 [](auto& value) {
                                   // The datum is made from the error inside the call, so a
                                   // failure can strike in it before the record is touched.
                                   return value.SetLogRecord(
                                       kTime, BACnetLogDatum(ErrorClass::property, ErrorCode::unknownProperty));
                                 }),
        Calling<BACnetEventLogRecord>("BACnetEventLogRecord::SetTimestamp",
                                      [](auto& value) { return value.SetTimestamp(kTime); }),
        Making<BACnetLogMultipleRecord>("BACnetLogMultipleRecord's constructor",
                                        [] {
                                          // The data are made first and then moved into the
                                          // record. If the first step fails, the constructor gets
                                          // null, and the record must then come out as none or
                                          // invalid.
                                          auto data = TryMake<BACnetLogData>(3.5f);
                                          return TryMake<BACnetLogMultipleRecord>(1'700'000'000, std::move(data), 0);
                                        }),
        Calling<BACnetLogMultipleRecord>("BACnetLogMultipleRecord::SetLogMultipleRecordAndTakeControl",
                                         [flags](auto& value) {
                                           // The bits are copied from the capture into data made
                                           // for this call. With memory failing, the setter may
                                           // receive null in place of the data, and has to refuse
                                           // it and keep its earlier state or become invalid.
                                           return value.SetLogMultipleRecordAndTakeControl(
                                               1'700'000'000, TryMake<BACnetLogData>(flags), 0);
                                         }),
        Constructing<BACnetLandingCall>("BACnetLandingCall's constructors", uint8_t{2}, LiftCarDirection::up),
        Constructing<BACnetLandingDoor>("BACnetLandingDoor's constructors", uint8_t{2}, DoorStatus::closed),
        Calling<BACnetLandingCallStatus>(
            "BACnetLandingCallStatus::SetDirection and SetDestination",
            [](auto& value) { value = *BACnetLandingCallStatus::CreateWithDestination(3, 7, kLongText); },
            [](auto& value) { return value.SetDirection(LiftCarDirection::down) && value.SetDestination(4); }),
        Calling<BACnetAccessRule>("BACnetAccessRule::SetTimeRange and SetLocation",
                                  [](auto& value) {
                                    // Two references are made and set in turn. The second is made
                                    // only after the first was accepted, so the failures reach a
                                    // rule that has its time range and lacks its location.
                                    return value.SetTimeRange(BACnetDeviceObjectPropertyReference(
                                               ObjectType::schedule, 1, PropertyId::presentValue)) &&
                                           value.SetLocation(BACnetDeviceObjectReference(9, ObjectType::accessZone, 1));
                                  }),
        Calling<BACnetAssignedAccessRights>("BACnetAssignedAccessRights::SetAssignedAccessRights",
                                            [](auto& value) {
                                              return value.SetAssignedAccessRights(
                                                  BACnetDeviceObjectReference(9, ObjectType::accessRights, 1));
                                            }),
        Calling<BACnetAuthenticationFactor>(
            "BACnetAuthenticationFactor::SetFormatType and SetFormatClass", [](auto& value) { value.SetValue(kUuid); },
            [](auto& value) {
              // The value was prepared with sixteen octets, so the call changes the parts around
              // storage that is already there, and a refusal must leave those octets readable.
              return value.SetFormatType(AuthenticationFactorType::simpleNumber16) && value.SetFormatClass(3);
            }),
        Calling<BACnetAuthenticationFactorFormat>("BACnetAuthenticationFactorFormat's setters",
                                                  [](auto& value) {
                                                    // The vendor and its format belong to the custom
                                                    // type in BACnet, so the type is set first and the
                                                    // two numbers after it.
                                                    return value.SetFormatType(AuthenticationFactorType::custom) &&
                                                           value.SetVendorId(7) && value.SetVendorFormat(3);
                                                  }),
        Reading<BACnetAuthenticationFactorFormat>(
            "BACnetAuthenticationFactorFormat's getters",
            [](auto& value) {
              // The same three steps as in the case above, this time as preparation and with
              // nothing failing, so that the getters have both vendor numbers to read.
              value.SetFormatType(AuthenticationFactorType::custom);
              value.SetVendorId(7);
              value.SetVendorFormat(3);
            },
            [](const auto& value) {
              return Readings{NumberOf(value.GetVendorId()), NumberOf(value.GetVendorFormat())};
            }),
        Constructing<BACnetPortPermission>("BACnetPortPermission's constructors", uint8_t{2}, true),
        Calling<BACnetPortPermission>("BACnetPortPermission::SetEnabled",
                                      [](auto& value) { return value.SetEnabled(false); }),
    };
  });
}

// Properties, subscriptions, tables, connections and the values of every object

TEST_F(OutOfMemoryOfTypes, PropertiesTablesAndConnections) {
  Sweep([] {
    // A whole request for the proxy table entry below to take. It is shared, not copied, by the
    // lambda that uses it, so it stays the same in each trial.
    const auto iAm = std::make_shared<BACnetIAmRequest>();
    {
      BACnetStackErrorContainer error;
      // Decoded once, outside the sweep. The error container is needed for the call alone, and the
      // braces around it end its life here.
      iAm->Decode(Hex("C4 02 00 00 07 22 05 C4 91 00 21 07"), error);
    }
    // The source of the assignment further down. It has a VMAC and no UUID set, while the target
    // there is prepared with a UUID, so the assignment has to replace members that differ in which
    // are present.
    const auto failed = std::make_shared<BACnetSCFailedConnectionRequest>();
    failed->SetTimestamp(1'700'000'000);
    failed->SetPeerVmac(kVmac);
    // Twice the length of the details that the target holds, 98 characters over 49, so that the
    // assignment cannot count on the room that the target already has.
    failed->SetErrorDetails(kLongText + kLongText);
    // Where a call sets several parts, they are joined by && and the check looks at the end: after
    // a refusal halfway, the value must be invalid or as before, even though some of the setters
    // had accepted theirs.
    return std::vector<Operation>{
        Constructing<BACnetPropertyReference>("BACnetPropertyReference's constructors", PropertyId::priorityArray,
                                              std::optional<uint32_t>(3)),
        Calling<BACnetPropertyReference>(
            "BACnetPropertyReference::SetPropertyReference",
            [](auto& value) { return value.SetPropertyReference(PropertyId::presentValue, 2); }),
        Reading<BACnetPropertyReference>(
            "BACnetPropertyReference::GetPropertyArrayIndex",
            [](auto& value) { value.SetPropertyReference(PropertyId::presentValue, 2); },
            [](const auto& value) { return Readings{NumberOf(value.GetPropertyArrayIndex())}; }),
        Calling<BACnetPropertyValue>(
            "BACnetPropertyValue::SetPropertyValue",
            [](auto& value) { return value.SetPropertyValue(PropertyId::description, HoldingText(), {}, 8); }),
        Calling<BACnetPropertyValue>("BACnetPropertyValue::SetValue and SetPropertyIdentifier",
                                     [](auto& value) {
                                       // The container is made only once the identifier has been
                                       // accepted. It may be null by then, which the setter has to
                                       // refuse, leaving a property value that names a property
                                       // and has nothing in it.
                                       return value.SetPropertyIdentifier(PropertyId::presentValue) &&
                                              value.SetValue(Holding(21.5f));
                                     }),
        Reading<BACnetPropertyValue>(
            "BACnetPropertyValue::GetPriority and GetPropertyArrayIndex",
            [](auto& value) { value.SetPropertyValue(PropertyId::presentValue, Holding(21.5f), 2, 8); },
            [](const auto& value) {
              // The index was set to 2 and the priority to 8. Different numbers make an exchange
              // of the two visible.
              return Readings{NumberOf(value.GetPriority()), NumberOf(value.GetPropertyArrayIndex())};
            }),
        Constructing<BACnetReadAccessResult>("BACnetReadAccessResult's constructors", ObjectType::analogInput, 1u),
        Calling<BACnetReadAccessResult>("BACnetReadAccessResult::SetObjectIdentifier",
                                        [](auto& value) {
                                          return value.SetObjectIdentifier({ObjectType::analogInput, 1});
                                        }),
        Constructing<BACnetReadAccessSpecification>("BACnetReadAccessSpecification's constructors",
                                                    ObjectType::analogInput, 1u),
        Calling<BACnetReadAccessSpecification>("BACnetReadAccessSpecification::SetObjectIdentifier",
                                               [](auto& value) {
                                                 return value.SetObjectIdentifier({ObjectType::analogInput, 1});
                                               }),
        Reading<BACnetReadAccessSpecification>(
            "BACnetReadAccessSpecification and BACnetReadAccessResult::GetObjectIdentifier",
            [](auto& value) {
              value.SetObjectIdentifier({ObjectType::analogInput, 1});
            },
            [](const auto& value) {
              // The first number comes from the prepared value, the second from a result built
              // during the reading. Its constructor therefore runs under the failures, and must
              // still give the identifier of analog input 2.
              return Readings{NumberOf(value.GetObjectIdentifier()),
                              NumberOf(BACnetReadAccessResult(ObjectType::analogInput, 2).GetObjectIdentifier())};
            }),
        Calling<BACnetListOfReadAccessSpecifications>(
            "BACnetListOfReadAccessSpecifications::Insert of a new object",
            [](auto& value) { return value.Insert(ObjectType::analogInput, 1, PropertyId::presentValue); }),
        Calling<BACnetListOfReadAccessSpecifications>(
            "BACnetListOfReadAccessSpecifications::Insert into an object's entry",
            [](auto& value) { value.Insert(ObjectType::analogInput, 1, PropertyId::presentValue); },
            [](auto& value) { return value.Insert(ObjectType::analogInput, 1, PropertyId::priorityArray, 3); }),
        Calling<BACnetListOfReadAccessSpecifications>(
            "BACnetListOfReadAccessSpecifications::Insert out of range",
            [](auto& value) { return value.Insert(ObjectType::analogInput, 1u << 23, PropertyId::presentValue); }),
        Calling<BACnetReadResult>(
            "BACnetReadResult::SetReadResult of a value",
            [](auto& value) { return value.SetReadResult(PropertyId::description, HoldingText()); }),
        Calling<BACnetReadResult>("BACnetReadResult::SetReadResult of an error",
                                  [](auto& value) {
                                    // The error is made inside the call, with a property and an
                                    // array index beside it, so a failure may come before or after
                                    // the result has begun to change.
                                    return value.SetReadResult(
                                        PropertyId::units,
                                        BACnetError(ErrorClass::property, ErrorCode::unknownProperty), 2);
                                  }),
        Calling<BACnetReadResult>(
            "BACnetReadResult::SetPropertyValue",
            [](auto& value) {
              // Prepared as an error, so that setting a value makes the result change from one arm
              // to the other. A failure on the way must not leave a valid result that is neither
              // that error nor the value.
              value.SetReadResult(PropertyId::units, BACnetError(ErrorClass::property, ErrorCode::unknownProperty));
            },
            [](auto& value) { return value.SetPropertyValue(HoldingText()); }),
        Reading<BACnetReadResult>(
            "BACnetReadResult::GetPropertyArrayIndex and HasPropertyValue",
            [](auto& value) { value.SetReadResult(PropertyId::presentValue, Holding(21.5f), 2); },
            [](const auto& value) {
              // The reading covers the arm as well as the index: a result that holds a value must
              // say so under failure too.
              return Readings{NumberOf(value.GetPropertyArrayIndex()), value.HasPropertyValue()};
            }),
        Calling<BACnetObjectSpecifier>(
            "BACnetObjectSpecifier::SetObjectIdentifier",
            [](auto& value) { return value.SetObjectIdentifier(ObjectType::analogInput, 1); }),
        Reading<BACnetObjectSpecifier>(
            "BACnetObjectSpecifier's getters",
            [](auto& value) { value.SetObjectIdentifier(ObjectType::analogInput, 1); },
            [](const auto& value) {
              // The type is read by two getters and the instance by a third, each with an answer
              // that may be empty, which NumberOf turns into -1.
              return Readings{NumberOf(value.GetObjectType()), NumberOf(value.GetObjectIdentifierType()),
                              NumberOf(value.GetObjectIdentifierInstance())};
            }),
        Constructing<BACnetError>("BACnetError's constructors", ErrorClass::property, ErrorCode::unknownProperty),
        Calling<BACnetError>("BACnetError::SetError",
                             [](auto& value) { return value.SetError(ErrorClass::object, ErrorCode::unknownObject); }),
        Calling<BACnetHealth>("BACnetHealth's setters",
                              [](auto& value) {
                                // The time, the result and the property are set one after another
                                // on a new value, so each failure leaves a different number of
                                // parts in place.
                                return value.SetTimestamp(kTime) &&
                                       value.SetResult(ErrorClass::property, ErrorCode::valueOutOfRange) &&
                                       value.SetProperty(PropertyId::presentValue);
                              }),
        Calling<BACnetHealth>("BACnetHealth::SetTimestamp of no time",
                              [](auto& value) { return value.SetTimestamp(BACnetDateTime()); }),
        Reading<BACnetOptionalCharacterString>(
            "BACnetOptionalBase::IsValue and GetValue", [](auto&) {},
            [](const auto& value) {
              // Bound to the base by reference, so the calls are made on the base class without
              // cutting the value down to it. The value inside is asked for its validity, which
              // holds for an optional without a value as well.
              const BACnetOptionalBase& optional = value;
              return Readings{optional.IsValue(), optional.GetValue().IsValid()};
            }),
        Calling<BACnetCovReference>(
            "BACnetCovReference::SetCovReference",
            [](auto& value) { return value.SetCovReference(PropertyId::presentValue, 2, 0.5f, true); }),
        Constructing<BACnetCovReference>("BACnetCovReference's constructors", PropertyId::presentValue,
                                         std::optional<uint32_t>(2), std::optional<float>(0.5f), true),
        Reading<BACnetCovReference>(
            "BACnetCovReference::GetCovIncrement",
            [](auto& value) { value.SetCovReference(PropertyId::presentValue, 2, 0.5f, true); },
            [](const auto& value) { return Readings{NumberOf(value.GetCovIncrement())}; }),
        Calling<BACnetCovSubscriptionSpecification>("BACnetCovSubscriptionSpecification::SetObjectIdentifier",
                                                    [](auto& value) {
                                                      return value.SetObjectIdentifier({ObjectType::analogInput, 1});
                                                    }),
        Reading<BACnetCovSubscriptionSpecification>(
            "BACnetCovSubscriptionSpecification::GetObjectIdentifier",
            [](auto& value) {
              value.SetObjectIdentifier({ObjectType::analogInput, 1});
            },
            [](const auto& value) { return Readings{NumberOf(value.GetObjectIdentifier())}; }),
        Reading<BACnetCOVSubscription>(
            "BACnetCOVSubscription::GetCovIncrement", [](auto&) {},
            [](const auto& value) { return Readings{NumberOf(value.GetCovIncrement())}; }),
        Calling<BACnetEventNotificationSubscription>("BACnetEventNotificationSubscription::SetTimeRemaining",
                                                     [](auto& value) { return value.SetTimeRemaining(30); }),
        Reading<BACnetEventNotificationSubscription>(
            "BACnetEventNotificationSubscription::MatchesListEntry", [](auto& value) { value.SetTimeRemaining(30); },
            [](const auto& value) { return Readings{value.MatchesListEntry(BACnetEventNotificationSubscription())}; }),
        Calling<BACnetDeviceAddressProxyTableEntry>("BACnetDeviceAddressProxyTableEntry's setters",
                                                    [iAm](auto& value) {
                                                      // The parts come first and UpdateValid last, since
                                                      // it can only judge what is already there. It also
                                                      // ends the && chain, so a true answer needs the
                                                      // entry to be accepted as a whole.
                                                      return value.SetAddress(BACnetAddress(5, kMac)) &&
                                                             value.SetIAm(*iAm) && value.SetLastIAmTime(kTime) &&
                                                             value.UpdateValid();
                                                    }),
        Reading<BACnetBDTEntry>(
            "BACnetBDTEntry::GetBbmdHostName and GetBbmdHostNameLength",
            [](auto& value) { value.SetBbmdAddressName(kLongText, 47808); },
            [](const auto& value) {
              // The name is long enough to need storage of its own. Both its hash and its length
              // are read, so that neither other characters nor a shortened text would pass.
              return Readings{NumberOf(value.GetBbmdHostName()), static_cast<int64_t>(value.GetBbmdHostNameLength())};
            }),
        Calling<BACnetSCHubConnection>("BACnetSCHubConnection's setters",
                                       [](auto& value) {
                                         // State and error are set before the two times. The chain
                                         // stops at the first refusal, and the connection is then
                                         // judged as it stands, with the parts that came before.
                                         return value.SetConnectionState(SCConnectionState::disconnectedWithErrors) &&
                                                value.SetError(ErrorClass::communication,
                                                               ErrorCode::tcpConnectionRefused) &&
                                                value.SetConnectTimestamp(kTime) && value.SetDisconnectTimestamp(kTime);
                                       }),
        Reading<BACnetSCHubConnection>(
            "BACnetSCConnectionStatus::GetErrorDetails and GetUnspecifiedDateTime",
            [](auto& value) {
              value.SetConnectionState(SCConnectionState::disconnectedWithErrors);
              value.SetErrorDetails(kLongText);
            },
            [](const auto& value) {
              // The second number does not depend on the prepared connection: the function is
              // static, and its time is asked for its validity while allocations may be failing.
              return Readings{NumberOf(value.GetErrorDetails()),
                              BACnetSCConnectionStatus::GetUnspecifiedDateTime().IsValid()};
            }),
        Calling<BACnetSCDirectConnection>(
            "BACnetSCDirectConnection::SetConnectionState",
            [](auto& value) { return value.SetConnectionState(SCConnectionState::connected); }),
        Calling<BACnetSCDirectConnection>("BACnetSCDirectConnection::SetPeerVmac",
                                          [](auto& value) { return value.SetPeerVmac(kVmac); }),
        Calling<BACnetSCDirectConnection>("BACnetSCDirectConnection::SetPeerUuid",
                                          [](auto& value) { return value.SetPeerUuid(kUuid); }),
        Calling<BACnetSCDirectConnection>("BACnetSCDirectConnection::SetPeerVmac of a UUID",
                                          [](auto& value) { return value.SetPeerVmac(kUuid); }),
        Calling<BACnetSCFailedConnectionRequest>("BACnetSCFailedConnectionRequest::SetTimestamp and SetError",
                                                 [](auto& value) {
                                                   return value.SetTimestamp(1'700'000'000) &&
                                                          value.SetError(ErrorClass::communication,
                                                                         ErrorCode::tcpConnectionRefused);
                                                 }),
        Calling<BACnetSCFailedConnectionRequest>("BACnetSCFailedConnectionRequest::SetPeerVmac",
                                                 [](auto& value) { return value.SetPeerVmac(kVmac); }),
        Calling<BACnetSCFailedConnectionRequest>("BACnetSCFailedConnectionRequest::SetPeerUuid",
                                                 [](auto& value) { return value.SetPeerUuid(kUuid); }),
        Calling<BACnetSCFailedConnectionRequest>(
            "BACnetSCFailedConnectionRequest::operator= over details",
            [](auto& value) {
              // The target is filled before the assignment, so there is something old to mix up
              // with the new: its text and its UUID against the source's longer text and VMAC.
              value.SetPeerUuid(kUuid);
              value.SetErrorDetails(kLongText);
            },
            [failed](auto& value) {
              // Assignment gives no answer of its own, so validity stands in for one. A valid
              // target must equal the full copy of the reference run; an invalid one counts as
              // refused, and passes.
              value = *failed;
              return value.IsValid();
            }),
        Calling<BACnetSCHubFunctionConnection>("BACnetSCHubFunctionConnection's setters",
                                               [](auto& value) {
                                                 // The answer of the setters is kept before
                                                 // SetAsValid is called, which happens whatever they
                                                 // answered. If one of them refused, the connection
                                                 // must still end invalid or unchanged after that
                                                 // call, or the check reports it.
                                                 const bool isSet =
                                                     value.SetConnectionState(SCConnectionState::connected) &&
                                                     value.SetConnectTimestamp(kTime) &&
                                                     value.SetDisconnectTimestamp(kTime);
                                                 value.SetAsValid();
                                                 return isSet;
                                               }),
        Reading<BACnetScale>(
            "BACnetScale's getters", [](auto&) {},
            [](const auto& value) {
              // The scale is one of two kinds of number, and the value is read as constructed.
              // Both getters go through NumberOf, so an arm that is not there reads as -1 and not
              // as a scale of zero.
              return Readings{NumberOf(value.GetFloatScale()), NumberOf(value.GetIntegerScale())};
            }),
    };
  });
}

// Event, fault and notification parameters: each family's factory for every code, its wrapper's setter, and the
// setters of the arms that hold values of their own

TEST_F(OutOfMemoryOfTypes, EventFaultAndNotificationParameters) {
  Sweep([] {
    std::vector<Operation> operations;
    // Each code that a family has an arm for.
    for (unsigned code = 0; code <= 26; ++code) {
      // The code goes into the name of each operation, since the makers of a family differ in
      // nothing else and a report has to tell them apart.
      const std::string number = std::to_string(code);
      // The factories take an octet. It is copied into the lambdas, which run when the loop is
      // long over.
      const auto type = static_cast<uint8_t>(code);
      // A trial call that shows whether the family has an arm for this code; its result is dropped
      // at once. Without it, a code that gives null would fail the expectation in Making, which
      // demands a value from the reference run.
      if (BACnetEventParameterBase::BACnetEventParameterFactory(type)) {
        operations.push_back(Making<BACnetEventParameterBase>(
            "BACnetEventParameterBase::BACnetEventParameterFactory of " + number,
            [type] { return BACnetEventParameterBase::BACnetEventParameterFactory(type); }));
      }
      // The same code is offered to the three families independently, as each numbers its arms for
      // itself: a gap in one says nothing about the others.
      if (BACnetFaultParameterBase::BACnetFaultParameterFactory(type)) {
        operations.push_back(Making<BACnetFaultParameterBase>(
            "BACnetFaultParameterBase::BACnetFaultParameterFactory of " + number,
            [type] { return BACnetFaultParameterBase::BACnetFaultParameterFactory(type); }));
      }
      if (BACnetNotificationParametersBase::BACnetNotificationParametersFactory(type)) {
        operations.push_back(Making<BACnetNotificationParametersBase>(
            "BACnetNotificationParametersBase::BACnetNotificationParametersFactory of " + number,
            [type] { return BACnetNotificationParametersBase::BACnetNotificationParametersFactory(type); }));
      }
    }
    // Gives a parameter that holds a long text, or null if none could be made. It is called from a
    // preparation, so in practice the text is there.
    const auto extended = [] {
      auto parameter = TryMake<BACnetEventParameterExtendedParameter>();
      if (parameter) parameter->SetPrimitiveAndTakeControl(TryMake<BACnetPrimitiveCharSTRING>(kLongText));
      return parameter;
    };
    // A value that a setter takes, made before the call.
    const auto given = std::make_shared<std::unique_ptr<BACnetAbstractSyntaxType>>();
    // Called within the setter's call, so the reference's own allocations fail too and the setter
    // may receive null. What the shared slot above holds is made in the preparation instead, and
    // again before each call, because the call moves it out. Two operations share that slot, so a
    // trial has to run before the next one is prepared.
    const auto aReference = [] {
      return TryMake<BACnetDeviceObjectPropertyReference>(ObjectType::analogInput, 1, PropertyId::presentValue);
    };
    // A list of its own, since the operations above are added in a loop and these are written out
    // in braces; the two are joined at the end. Among the refusals is an event time for transition
    // 3, one past the three transitions, 0 to 2, that BACnet has.
    const std::vector<Operation> setters = {
        Calling<BACnetEventParameter>(
            "BACnetEventParameter::SetParameterAndTakeControl",
            [](auto& value) {
              // The arm comes from the factory inside the call, which may give null under failure.
              // The setter then has nothing to take, and must refuse or leave the parameter
              // invalid.
              return value.SetParameterAndTakeControl(
                  BACnetEventParameterBase::BACnetEventParameterFactory(static_cast<uint8_t>(EventType::none)));
            }),
        Reading<BACnetEventParameter>(
            "BACnetEventParameterBase::GetEventType and ParameterArmBase::GetChoiceNumber", [](auto&) {},
            [](const auto&) {
              // The value handed to the reader is not used: the arm is made here, during the
              // reading, so its constructor meets the failures as well. Its type and number have
              // to come out right all the same.
              const BACnetEventParameterNone none;
              // The same object seen through its base, so that the choice number is asked for on
              // the class that all arms share.
              const ParameterArmBase& arm = none;
              return Readings{static_cast<int64_t>(none.GetEventType()), arm.GetChoiceNumber()};
            }),
        Calling<BACnetEventParameterExtended>(
            "BACnetEventParameterExtended::SetExtendedEventType and ExtendedArm::SetVendorId",
            [](auto& value) { return value.SetVendorId(7) && value.SetExtendedEventType(3); }),
        Reading<BACnetEventParameterExtended>(
            "ExtendedArm::GetParameterCount, GetParameterAt and AreAllParametersValid",
            [extended](auto& value) {
              // The preparation makes an arm with one parameter, so the count, the first position
              // and the check of all parameters each have something to look at.
              value.SetVendorId(7);
              value.SetExtendedEventType(3);
              value.InsertParameterAndTakeControl(extended());
            },
            [](const auto& value) {
              return Readings{static_cast<int64_t>(value.GetParameterCount()), value.GetParameterAt(0) != nullptr,
                              value.AreAllParametersValid()};
            }),
        Calling<BACnetEventParameterExtendedParameter>(
            "BACnetEventParameterExtendedParameter::SetPrimitiveAndTakeControl",
            [](auto& value) {
              // The primitive is made in the call and handed over with its ownership. It can
              // arrive as null, or the parameter can fail after taking it, and in neither case may
              // a half-set parameter call itself valid.
              return value.SetPrimitiveAndTakeControl(TryMake<BACnetPrimitiveCharSTRING>(kLongText));
            }),
        Calling<BACnetEventParameterExtendedParameter>(
            "BACnetEventParameterExtendedParameter::SetReferenceAndTakeControl",
            [aReference](auto& value) { return value.SetReferenceAndTakeControl(aReference()); }),
        Calling<BACnetFaultParameter>("BACnetFaultParameter::SetParameterAndTakeControl",
                                      [](auto& value) {
                                        return value.SetParameterAndTakeControl(
                                            BACnetFaultParameterBase::BACnetFaultParameterFactory(
                                                static_cast<uint8_t>(FaultType::faultCharacterstring)));
                                      }),
        Reading<BACnetFaultParameter>(
            "BACnetFaultParameterBase::GetFaultType", [](auto&) {},
            [](const auto&) { return Readings{static_cast<int64_t>(BACnetFaultParameterNone().GetFaultType())}; }),
        Constructing<BACnetFaultParameterFaultCharacterstring>(
            "BACnetFaultParameterFaultCharacterstring's constructor"),
        Constructing<BACnetFaultParameterFaultState>("BACnetFaultParameterFaultState's constructor"),
        Constructing<BACnetFaultParameterNone>("BACnetFaultParameterNone's constructor"),
        Constructing<BACnetEventParameterNone>("BACnetEventParameterNone's constructor"),
        Calling<BACnetFaultParameterFaultExtended>(
            "BACnetFaultParameterFaultExtended::SetExtendedFaultType",
            [](auto& value) { return value.SetVendorId(7) && value.SetExtendedFaultType(3); }),
        Calling<BACnetFaultParameterFaultLifeSafety>("BACnetFaultParameterFaultLifeSafety::SetModePropertyReference",
                                                     [](auto& value) {
                                                       // The empty braces leave out the array index, so
                                                       // that the device, 9, can be given after it. This is
                                                       // the one case of the three references below that
                                                       // names a device.
                                                       return value.SetModePropertyReference(
                                                           ObjectType::lifeSafetyPoint, 1, PropertyId::mode, {}, 9);
                                                     }),
        Calling<BACnetFaultParameterFaultListed>("BACnetFaultParameterFaultListed::SetFaultListReference",
                                                 [](auto& value) {
                                                   return value.SetFaultListReference(ObjectType::analogValue, 1,
                                                                                      PropertyId::presentValue);
                                                 }),
        Calling<BACnetFaultParameterFaultStatusFlags>("BACnetFaultParameterFaultStatusFlags::SetStatusFlagsReference",
                                                      [](auto& value) {
                                                        return value.SetStatusFlagsReference(ObjectType::analogValue, 1,
                                                                                             PropertyId::statusFlags);
                                                      }),
        Calling<BACnetFaultParameterFaultOutOfRange>("BACnetFaultParameterFaultOutOfRange::UpdateValidity",
                                                     [](auto& value) {
                                                       // The answers of the two limits are dropped, so a
                                                       // failure in either is noticed by UpdateValidity or
                                                       // not at all. Both are REALs, and 0 lies below 100,
                                                       // so with no failure there is nothing to refuse.
                                                       value.minNormalValue.SetReal(0.0f);
                                                       value.maxNormalValue.SetReal(100.0f);
                                                       return value.UpdateValidity();
                                                     }),
        Calling<BACnetFaultParameterFaultOutOfRangeValue>("BACnetFaultParameterFaultOutOfRangeValue::SetReal",
                                                          [](auto& value) { return value.SetReal(1.5f); }),
        Calling<BACnetFaultParameterFaultOutOfRangeValue>("BACnetFaultParameterFaultOutOfRangeValue::SetUnsigned",
                                                          [](auto& value) { return value.SetUnsigned(7); }),
        Calling<BACnetFaultParameterFaultOutOfRangeValue>("BACnetFaultParameterFaultOutOfRangeValue::SetDouble",
                                                          [](auto& value) { return value.SetDouble(1.5); }),
        Calling<BACnetFaultParameterFaultOutOfRangeValue>("BACnetFaultParameterFaultOutOfRangeValue::SetInteger",
                                                          [](auto& value) { return value.SetInteger(-7); }),
        Reading<BACnetFaultParameterFaultOutOfRangeValue>(
            "BACnetFaultParameterFaultOutOfRangeValue::GetNumber", [](auto& value) { value.SetDouble(1.5); },
            [](const auto& value) { return Readings{value.GetNumber() != nullptr}; }),
        Calling<BACnetNotificationParameters>(
            "BACnetNotificationParameters::SetNotificationParametersAndTakeControl",
            [](auto& value) {
              // The parameters pass straight from the factory to the setter, which takes them over
              // or, if the factory gave null, has to refuse.
              return value.SetNotificationParametersAndTakeControl(
                  BACnetNotificationParametersBase::BACnetNotificationParametersFactory(
                      static_cast<uint8_t>(EventType::changeOfReliability)));
            }),
        Reading<BACnetNotificationParameters>(
            "BACnetNotificationParametersBase::GetEventType", [](auto&) {},
            [](const auto&) {
              // A temporary made for the reading. As with the event parameter above, the wrapper
              // given as argument only satisfies the form of Reading.
              return Readings{static_cast<int64_t>(BACnetNotificationParametersChangeOfReliability().GetEventType())};
            }),
        Calling<BACnetNotificationParametersChangeOfReliability>(
            "BACnetNotificationParametersChangeOfReliability::SetReliability and ClearPropertyValues",
            [](auto& value) { return value.SetReliability(Reliability::overRange) && value.ClearPropertyValues(); }),
        Calling<BACnetNotificationParametersChangeOfStatusFlags>(
            "BACnetNotificationParametersChangeOfStatusFlags::SetPresentValueAndTakeControl",
            [given](auto&) { *given = HoldingText(); },
            [given](auto& value) { return value.SetPresentValueAndTakeControl(std::move(*given)); }),
        Calling<BACnetNotificationParametersChangeOfStatusFlags>(
            "BACnetNotificationParametersChangeOfStatusFlags::SetReferencedFlags",
            [](auto& value) { return value.SetReferencedFlags(true, false, false, false); }),
        Calling<BACnetNotificationParametersCommandFailure>(
            "BACnetNotificationParametersCommandFailure::SetCommandValueAndTakeControl",
            [given](auto&) { *given = HoldingText(); },
            [given](auto& value) { return value.SetCommandValueAndTakeControl(std::move(*given)); }),
        Calling<BACnetNotificationParametersCommandFailure>(
            "BACnetNotificationParametersCommandFailure::SetFeedbackValueAndTakeControl",
            [](auto& value) { return value.SetFeedbackValueAndTakeControl(Holding(21.5f)); }),
        Calling<BACnetNotificationParametersCommandFailure>(
            "BACnetNotificationParametersCommandFailure::SetStatusFlags",
            [](auto& value) { return value.SetStatusFlags(true, false, false, false); }),
        Calling<BACnetNotificationParametersExtended>(
            "BACnetNotificationParametersExtended::SetExtendedEventType",
            [](auto& value) { return value.SetVendorId(7) && value.SetExtendedEventType(3); }),
        Calling<BACnetNotificationParametersExtendedParameter>(
            "BACnetNotificationParametersExtendedParameter::SetPrimitiveAndTakeControl",
            [](auto& value) {
              // Like the case of the event parameter, on the notification's own class of
              // parameter, which has a setter for a property value in place of a reference.
              return value.SetPrimitiveAndTakeControl(TryMake<BACnetPrimitiveCharSTRING>(kLongText));
            }),
        Calling<BACnetNotificationParametersExtendedParameter>(
            "BACnetNotificationParametersExtendedParameter::SetPropertyValueAndTakeControl",
            [](auto& value) {
              // A property value as its constructor leaves it, with nothing set. Whether the
              // setter takes it is settled by the reference run, and under failure the pointer may
              // be null.
              auto propertyValue = TryMake<BACnetDeviceObjectPropertyValue>();
              return value.SetPropertyValueAndTakeControl(std::move(propertyValue));
            }),
        Reading<BACnetNotificationParametersChangeOfReliability>(
            "HasOutOfRangeDateOrTime of the arms that hold any value", [](auto&) {},
            [](const auto& value) {
              // Five arms have to fit into four places, so the last place adds the answers of two
              // of them and can be 0, 1 or 2. Apart from the first, the arms are temporaries made
              // during the reading, under the same failures.
              return Readings{value.HasOutOfRangeDateOrTime(),
                              BACnetNotificationParametersChangeOfStatusFlags().HasOutOfRangeDateOrTime(),
                              BACnetNotificationParametersCommandFailure().HasOutOfRangeDateOrTime(),
                              BACnetNotificationParametersExtended().HasOutOfRangeDateOrTime() +
                                  BACnetNotificationParametersExtendedParameter().HasOutOfRangeDateOrTime()};
            }),
        Reading<BACnetNotificationParametersChangeOfDiscreteValueNewValue>(
            "BACnetNotificationParametersChangeOfDiscreteValueNewValue::AreAllParametersValid",
            [](auto& value) { value.SetPrimitiveAndTakeControl(TryMake<BACnetPrimitiveCharSTRING>(kLongText)); },
            [](const auto& value) { return Readings{value.AreAllParametersValid()}; }),
        Calling<BACnetPropertyStates>("BACnetPropertyStates::SetBooleanValue",
                                      [](auto& value) { return value.SetBooleanValue(true); }),
        Calling<BACnetEventSummary>(
            "BACnetEventSummary::SetEventTimestamp",
            [](auto& value) { return value.SetEventTimestamp(BACnetTimeStamp(kDate, kNoon), 1); }),
        Calling<BACnetEventSummary>(
            "BACnetEventSummary::SetEventTimestamp of no transition",
            [](auto& value) { return value.SetEventTimestamp(BACnetTimeStamp(kDate, kNoon), 3); }),
        Reading<BACnetEventSummary>(
            "BACnetEventSummary::GetObjectIdentifier", [](auto&) {},
            [](const auto& value) { return Readings{NumberOf(value.GetObjectIdentifier())}; }),
        Reading<BACnetObjectSelector>(
            "BACnetObjectSelector::GetObject", [](auto&) {},
            [](const auto& value) { return Readings{NumberOf(value.GetObject())}; }),
        Reading<BACnetPropertyAccessResult>(
            "BACnetPropertyAccessResult's getters", [](auto&) {},
            [](const auto& value) {
              // Three identifiers of a result in which nothing was set. An identifier without an
              // optional around it gives its type and instance, and one that is absent gives -1.
              return Readings{NumberOf(value.GetObjectIdentifier()), NumberOf(value.GetPropertyArrayIndex()),
                              NumberOf(value.GetDeviceIdentifier())};
            }),
        Reading<BACnetWriteAccessSpecification>(
            "BACnetWriteAccessSpecification::GetObjectIdentifier", [](auto&) {},
            [](const auto& value) { return Readings{NumberOf(value.GetObjectIdentifier())}; }),
    };
    // The written-out operations follow the makers, so a report lists the factories' codes first.
    // They are copied, since the list is const; the copies share their expected states and values
    // through the shared pointers.
    operations.insert(operations.end(), setters.begin(), setters.end());
    return operations;
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep

// The requests, acknowledgements and errors that the device makes for its own requests and answers, each made by its
// constructor or its setters with each of their allocations failing in turn. A value that says it is valid encodes
// what it does when nothing fails, and one whose setter refused says it is not valid.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/encoding/BACnetStackErrorContainer.h"
#include "stack/enums/DeviceEnums.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/Sweep.h"
#include "stack/services/device/BACnetReinitializeDeviceRequest.h"
#include "stack/services/discovery/BACnetIAmRequest.h"
#include "stack/services/discovery/BACnetIHaveRequest.h"
#include "stack/services/discovery/BACnetWhoAmIRequest.h"
#include "stack/services/discovery/BACnetWhoIsRequest.h"
#include "stack/services/errors/BACnetAuthRequestError.h"
#include "stack/services/errors/BACnetChangeListError.h"
#include "stack/services/errors/BACnetConfirmedPrivateTransferError.h"
#include "stack/services/errors/BACnetCreateObjectError.h"
#include "stack/services/events/BACnetEventNotificationRequest.h"
#include "stack/services/events/BACnetStackEventNotificationParameters.h"
#include "stack/services/files/BACnetAtomicReadFileRequest.h"
#include "stack/services/files/BACnetAtomicWriteFileACK.h"
#include "stack/services/objects/BACnetCreateObjectACK.h"
#include "stack/services/properties/BACnetReadPropertyRequest.h"
#include "stack/services/properties/BACnetReadRangeACK.h"
#include "support/Hex.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

using Octets8 = std::vector<uint8_t>;

// `make` fills an empty value and answers what its setter answered, or nothing for a constructor, which cannot
// refuse but may leave the value invalid.
template <class T>
Operation Making(std::string name, std::function<std::optional<bool>(std::optional<T>&)> make) {
  // One run with nothing failing sets the standard for the trials. It happens while the operation
  // is being built, so statics that make touches, such as the records of AlarmRecord, already
  // exist when a trial starts to count allocations.
  auto expected = std::make_shared<std::optional<T>>();
  // A setter's true and a constructor's nullopt both differ from an optional that holds false, so
  // this fails just for a setter that refuses with memory to spare.
  EXPECT_NE(make(*expected), std::optional<bool>(false)) << name;
  EXPECT_TRUE(expected->has_value() && (*expected)->IsValid()) << name;
  // Kept behind a shared pointer, so that the lambdas that capture it, and copies of the
  // operation, share one encoding instead of copying the octets.
  const auto encoding = std::make_shared<Octets8>(EncodingOf(**expected));
  return {std::move(name), [=] {
            // Each trial starts from an empty optional of its own, so nothing that a failure left
            // behind reaches the next one. It is shared because act fills it and check reads it,
            // in two separate lambdas.
            auto value = std::make_shared<std::optional<T>>();
            auto answer = std::make_shared<std::optional<bool>>();
            // Sweeper::Run calls prepare before it arms the allocator and check after it disarms
            // it. Thus what is allocated inside make is what fails, and neither the holders above
            // nor the encodings below are counted.
            return Trial{[=] { *answer = make(*value); },
                         [=]() -> std::string {
                           // The optional is still empty if the emplace threw. Run reports an
                           // exception that escapes by itself, so there is nothing to add here.
                           if (!*value) return {};
                           // A constructor's nullopt equals neither false nor true, so it passes
                           // by the two comparisons with the answer and meets the last test alone:
                           // it may be invalid, but if it is valid it must encode as expected.
                           const bool isValid = (*value)->IsValid();
                           // A refusal may leave a value that is valid while its parts are filled, but not one that
                           // encodes.
                           if (*answer == false) {
                             // Validity is asked first, so a refused value that admits to being
                             // invalid is not encoded at all. One that still calls itself valid
                             // passes if its encoding is empty, as then nothing could be sent from
                             // it.
                             return isValid && !EncodingOf(**value).empty() ? "encodes after its setter refused" : "";
                           }
                           // A setter that swallowed the failure and answered true is caught here,
                           // before the encoding is compared, since the next test would let an
                           // invalid value pass.
                           if (*answer == true && !isValid) return "invalid after its setter succeeded";
                           // This finds a part that was dropped silently: a value that lost its
                           // text but still says it is valid encodes fewer octets than the run
                           // without a failure.
                           if (isValid && EncodingOf(**value) != *encoding) return "a valid value encodes otherwise";
                           return {};
                         }};
          }};
}

// Each copy of this text has to allocate, which gives the sweep a failure point at every place
// where a value stores it. A short text could be copied without one.
const std::string kLongText(100, 'x');  // longer than a string keeps in itself
// Its 20 characters also exceed the 15 that libstdc++ keeps inside a string, so copying the
// password allocates there too.
const std::string kPassword(20, 'p');   // the longest that a password may be
constexpr BACnetObjectIdentifier kValue{ObjectType::analogValue, 1};

// An out-of-range alarm of Analog Input 2 from Device 4, with a text and its event values.
const std::shared_ptr<const BACnetUnconfirmedEventNotificationRequest> kAlarm = [] {
  // Decoded once while the program's statics are initialized, outside any trial. It is const and
  // shared by the helpers below, which copy from it or point into it but do not change it.
  auto alarm = std::make_shared<BACnetUnconfirmedEventNotificationRequest>();
  BACnetStackErrorContainer error;
  alarm->Decode(Hex("09 01 1C 02 00 00 04 2C 00 00 00 02 3E 19 10 3F 49 04 59 64 69 05 7B 00 48 69 89 00 99 01 A9 00 "
                    "B9 03 CE 5E 0C 42 A0 33 33 1A 04 80 2C 3F 80 00 00 3C 42 A0 00 00 5F CF"),
                error);
  return alarm;
}();

// The record of the alarm's transition, with its text and, if asked, its event values.
const BACnetStackEventNotificationParameters& AlarmRecord(bool withValues) {
  // The records are built on demand rather than at namespace scope, and stay for the rest of the
  // program, so the reference that is returned remains valid.
  static const auto made = [](bool values) {
    BACnetStackEventNotificationParameters record;
    record.SetFields(ObjectType::analogInput, 2, 0, 4, EventType::outOfRange, NotifyType::alarm, EventState::highLimit,
                     kLongText, CharacterSet::utf8, 0);
    // SetFields has no parameter for the state that was left, so it is set on its own afterwards.
    record.fromState = EventState::normal;
    // The record gets a clone of the event values, and the alarm keeps its own.
    if (values) record.eventValues = CloneOf(*kAlarm->GetEventValues().GetNotificationParameters());
    return record;
  };
  // The first call builds both, whichever one is asked for. It has to come from a run without
  // failures, as it does in Making, Recording and CopyingANotification: a clone that failed here
  // would leave kWith without its values for all later trials.
  static const BACnetStackEventNotificationParameters kWith = made(true), kWithout = made(false);
  return withValues ? kWith : kWithout;
}

// The alarm's parameters, one by one.
BACnetEventNotificationRequest::Values AlarmValues() {
  // Designated initializers must follow the order in which Values declares its members, so a new
  // one goes in at its declared place. The event values are passed as a pointer into kAlarm, which
  // outlives every trial.
  return {
      .processIdentifier = 1,
      .initiatingDevice = 4,
      .eventObjectType = ObjectType::analogInput,
      .eventObjectInstance = 2,
      .timestamp = kAlarm->GetTimestamp(),
      .notificationClass = 4,
      .priority = 100,
      .eventType = EventType::outOfRange,
      .messageText = kLongText,
      .ackRequired = true,
      .fromState = EventState::normal,
      .toState = EventState::highLimit,
      .eventValues = &kAlarm->GetEventValues(),
  };
}

// Where a class has both a setter and a constructor, each is an operation of its own, as they
// answer a failure differently: the setter can refuse, while the constructor can just leave the
// value invalid. Each is compared with its own unfailed encoding, not with the other's.
std::vector<Operation> Operations() {
  return {
      Making<BACnetConfirmedEventNotificationRequest>(
          "BACnetConfirmedEventNotificationRequest::SetConfirmedEventNotificationRequest",
          [](auto& value) {
            // The emplace belongs to make rather than to the preparation, so allocations of the
            // default constructor fail in turn as well.
            value.emplace();
            return value->SetConfirmedEventNotificationRequest(AlarmValues());
          }),
      Making<BACnetUnconfirmedEventNotificationRequest>(
          "BACnetUnconfirmedEventNotificationRequest::SetUnconfirmedEventNotificationRequest",
          [](auto& value) {
            value.emplace();
            return value->SetUnconfirmedEventNotificationRequest(AlarmValues());
          }),
      Making<BACnetUnconfirmedEventNotificationRequest>(
          "BACnetEventNotificationRequest::SetEventNotificationRequest from the record of a transition",
          [](auto& value) {
            // The && stops at a refused body: MarkValid is then not reached and the whole answers
            // false, which Making takes as the setter's refusal.
            value.emplace();
            // The message is valid once its body is filled, which its maker tells it.
            return value->SetEventNotificationRequest(1, 4, 100, true, AlarmRecord(/*withValues=*/false)) &&
                   value->MarkValid();
          }),
      Making<BACnetConfirmedPrivateTransferError>("BACnetConfirmedPrivateTransferError's constructor",
                                                  [](auto& value) {
                                                    value.emplace(ErrorClass::services, ErrorCode::other, 7, 1);
                                                    // nullopt tells Making that there was no answer to
                                                    // check, so that an invalid value counts as a proper
                                                    // outcome of a failure.
                                                    return std::nullopt;
                                                  }),
      Making<BACnetCreateObjectError>("BACnetCreateObjectError's constructor",
                                      [](auto& value) {
                                        value.emplace(ErrorClass::object, ErrorCode::noSpaceForObject, 0);
                                        return std::nullopt;
                                      }),
      Making<BACnetWhoIsRequest>("BACnetWhoIsRequest's constructor",
                                 [](auto& value) {
                                   // The upper limit is 2^22 - 2, which still fits the 22 bits of
                                   // a BACnet instance number.
                                   value.emplace(1u, 4194302u);
                                   return std::nullopt;
                                 }),
      Making<BACnetIAmRequest>("BACnetIAmRequest::SetIAmRequest",
                               [](auto& value) {
                                 value.emplace();
                                 return value->SetIAmRequest(389022u, 1476u, Segmentation::segmentedBoth, 7u);
                               }),
      Making<BACnetIAmRequest>("BACnetIAmRequest's constructor",
                               [](auto& value) {
                                 value.emplace(389022u, 1476u, Segmentation::segmentedBoth, 7u);
                                 return std::nullopt;
                               }),
      Making<BACnetIHaveRequest>("BACnetIHaveRequest::SetIHaveRequest",
                                 [](auto& value) {
                                   value.emplace();
                                   return value->SetIHaveRequest(389022u, kValue, kLongText, 0);
                                 }),
      Making<BACnetIHaveRequest>("BACnetIHaveRequest's constructor",
                                 [](auto& value) {
                                   value.emplace(389022u, kValue, kLongText, 0);
                                   return std::nullopt;
                                 }),
      Making<BACnetWhoAmIRequest>("BACnetWhoAmIRequest::SetWhoAmIRequest",
                                  [](auto& value) {
                                    value.emplace();
                                    // Two long texts give two places to fail. When the second
                                    // cannot be stored the first is already in, and the
                                    // half-filled request must then refuse and not encode.
                                    return value->SetWhoAmIRequest(7, kLongText, kLongText, 0, 0);
                                  }),
      Making<BACnetWhoAmIRequest>("BACnetWhoAmIRequest's constructor",
                                  [](auto& value) {
                                    value.emplace(7, kLongText, kLongText, 0, 0);
                                    return std::nullopt;
                                  }),
      Making<BACnetReadPropertyRequest>("BACnetReadPropertyRequest::SetReadPropertyRequest",
                                        [](auto& value) {
                                          value.emplace();
                                          // The setter is given an array index and the constructor
                                          // below is not, so the two operations cover the request
                                          // with and without that optional part.
                                          return value->SetReadPropertyRequest(ObjectType::analogValue, 1,
                                                                               PropertyId::priorityArray, 3u);
                                        }),
      Making<BACnetReadPropertyRequest>("BACnetReadPropertyRequest's constructor",
                                        [](auto& value) {
                                          value.emplace(ObjectType::analogValue, 1, PropertyId::presentValue);
                                          return std::nullopt;
                                        }),
      Making<BACnetReinitializeDeviceRequest>("BACnetReinitializeDeviceRequest::SetReinitializeDevice",
                                              [](auto& value) {
                                                value.emplace();
                                                return value->SetReinitializeDevice(
                                                    ReinitializedStateOfDevice::warmstart, kPassword, 0);
                                              }),
      Making<BACnetReinitializeDeviceRequest>("BACnetReinitializeDeviceRequest's constructor",
                                              [](auto& value) {
                                                value.emplace(ReinitializedStateOfDevice::warmstart, kPassword, 0);
                                                return std::nullopt;
                                              }),
      Making<BACnetAtomicReadFileRequest>("BACnetAtomicReadFileRequest::SetAtomicReadFileRequest",
                                          [](auto& value) {
                                            value.emplace();
                                            // Record access here and stream access in the
                                            // constructor below: between them both forms of the
                                            // request are swept.
                                            return value->SetAtomicReadFileRequest(1, FileAccess::record, 2, 3);
                                          }),
      Making<BACnetAtomicReadFileRequest>("BACnetAtomicReadFileRequest's constructor",
                                          [](auto& value) {
                                            value.emplace(1, FileAccess::stream, 0, 512);
                                            return std::nullopt;
                                          }),
      Making<BACnetAtomicWriteFileACK>("BACnetAtomicWriteFileACK's constructor",
                                       [](auto& value) {
                                         value.emplace(FileAccess::record, 4);
                                         return std::nullopt;
                                       }),
      Making<BACnetCreateObjectACK>("BACnetCreateObjectACK's constructor",
                                    [](auto& value) {
                                      value.emplace(ObjectType::analogValue, 5);
                                      return std::nullopt;
                                    }),
      Making<BACnetReadRangeACK>("BACnetReadRangeACK::SetEmptyResponse",
                                 [](auto& value) {
                                   // The constructor fills the identity and the setter completes
                                   // the answer, but just the setter's result is returned. If
                                   // memory ran out in the constructor and the setter still
                                   // answered true, the checks of validity and encoding in Making
                                   // find it.
                                   value.emplace(ObjectType::calendar, 1, PropertyId::dateList);
                                   return value->SetEmptyResponse();
                                 }),
      Making<BACnetChangeListError>("BACnetChangeListError's constructor",
                                    [](auto& value) {
                                      value.emplace(ConfirmedService::addListElement, ErrorClass::property,
                                                    ErrorCode::invalidDataType, 2u);
                                      return std::nullopt;
                                    }),
  };
}

// A fixture name of its own groups these tests in one suite; the behaviour is inherited from
// OutOfMemory.
class OutOfMemoryOfServices : public OutOfMemory {};
// The record of a transition, as a text that tells each of its fields.
std::string Shown(const BACnetStackEventNotificationParameters& record) {
  // The text takes memory of its own, which the pause keeps out of the sweep's, as Sweeper::OnLine
  // does when it records a line.
  const FailingAllocator::Pause pause;
  // The text stands in for a comparison of records, and a fault can print it. A field that is
  // missing here can change without being noticed, so a new field of the record belongs here too.
  // Whether there is a text is told apart from the text, so that an empty one differs from none.
  std::string shown = std::to_string(static_cast<unsigned>(record.eventObjectType)) + "," +
                      std::to_string(record.eventObjectInstance) + " " + ToHex(EncodingOf(record.timestamp)) + " " +
                      std::to_string(record.notificationClass) + " " +
                      std::to_string(static_cast<unsigned>(record.eventType)) + " " +
                      std::to_string(static_cast<unsigned>(record.notifyType)) + " " +
                      std::to_string(static_cast<unsigned>(record.toState)) + " \"" + record.messageText + "\" " +
                      std::to_string(static_cast<unsigned>(record.messageTextCharacterSet)) +
                      (record.hasMessageText ? " text" : " no text") +
                      (record.fromState ? " from " + std::to_string(static_cast<unsigned>(*record.fromState)) : "");
  // Event values are compared by their encoding, and their absence has words of its own, which is
  // how a copy that lost them is told from a whole one.
  return shown + " " + (record.eventValues ? ToHex(EncodingOf(*record.eventValues)) : "no values");
}

// A record that is filled, or copied: whole, or refused and as it was.
Operation Recording(std::string name, std::function<bool(BACnetStackEventNotificationParameters&)> fill) {
  // What the record held before: another transition of another object, with a short text.
  const auto earlier = [] {
    // Every call makes a new record, so that a trial cannot see what an earlier one changed.
    auto record = std::make_shared<BACnetStackEventNotificationParameters>();
    // These values differ from those that the fills write, such as instance 9 against 2 and class
    // 2 against 4. A record that was overwritten halfway therefore shows a mixture that matches
    // neither the old text nor the new one.
    record->SetFields(ObjectType::binaryInput, 9, 86400, 2, EventType::changeOfState, NotifyType::event,
                      EventState::offnormal, "short", CharacterSet::utf8, 60);
    return record;
  };
  // Filled over the earlier record, as in the trials, so that anything which a fill leaves
  // untouched is in the expected text as well.
  auto whole = earlier();
  EXPECT_TRUE(fill(*whole)) << name;
  const auto expected = std::make_shared<std::string>(Shown(*whole));
  // A copy whose event values memory could not hold has none, and says so.
  whole->eventValues.reset();
  // This has to follow the text of the whole record, because the values are removed from that same
  // record.
  const auto withoutValues = std::make_shared<std::string>(Shown(*whole));
  const auto before = std::make_shared<std::string>(Shown(*earlier()));
  return {std::move(name), [=] {
            auto record = earlier();
            auto answer = std::make_shared<bool>(false);
            return Trial{[=] { *answer = fill(*record); },
                         [=]() -> std::string {
                           const std::string shown = Shown(*record);
                           // Success allows two results, whole or without event values. If
                           // instance 2 was written but the text is still "short", the record
                           // matches neither and is a fault, although the fill answered true.
                           if (*answer && shown != *expected && shown != *withoutValues) return "filled as " + shown;
                           // A refusal must leave no trace: a fill that writes some fields and
                           // then fails on the long text has to have kept or restored the old
                           // ones.
                           if (!*answer && shown != *before) return "refused, and changed to " + shown;
                           return {};
                         }};
          }};
}

// A notification copied over another: whole, or the other as it was.
Operation CopyingANotification() {
  const auto source = std::make_shared<BACnetUnconfirmedEventNotificationRequest>();
  // The source has both the long text and event values, so the assignment has several parts to
  // copy and can fail between them.
  EXPECT_TRUE(source->SetEventNotificationRequest(1, 4, 100, true, AlarmRecord(/*withValues=*/true)) &&
              source->MarkValid());
  const auto copied = std::make_shared<Octets8>(EncodingOf(*source));
  const auto before = std::make_shared<Octets8>(EncodingOf(*kAlarm));
  return {"BACnetEventNotificationRequest::operator= of a notification with a long text", [=] {
            // The target is copied from the alarm during the preparation, so that the assignment
            // alone meets the failure.
            auto target = std::make_shared<BACnetUnconfirmedEventNotificationRequest>(*kAlarm);
            return Trial{[=] { *target = *source; },
                         [=]() -> std::string {
                           const Octets8 encoding = EncodingOf(*target);
                           // Assignment gives no answer, so the target is judged by its state.
                           // Besides the two encodings, a target that says it is not valid also
                           // passes; what may not happen is a valid mixture of both notifications.
                           if (encoding == *copied || encoding == *before || !target->IsValid()) return {};
                           return "a valid copy encodes " + ToHex(encoding);
                         }};
          }};
}

// An error whose details memory cannot hold is the error without them, which the constructor says.
Operation MakingAnAuthRequestError() {
  // Both acceptable encodings are taken beforehand with memory available, the second from the
  // constructor called without details.
  const auto whole = std::make_shared<Octets8>(
      EncodingOf(BACnetAuthRequestError(ErrorClass::security, ErrorCode::accessDenied, kLongText, 0)));
  const auto bare =
      std::make_shared<Octets8>(EncodingOf(BACnetAuthRequestError(ErrorClass::security, ErrorCode::accessDenied)));
  return {"BACnetAuthRequestError's constructor with long details", [=] {
            auto error = std::make_shared<std::optional<BACnetAuthRequestError>>();
            return Trial{[=] { error->emplace(ErrorClass::security, ErrorCode::accessDenied, kLongText, 0); },
                         [=]() -> std::string {
                           // Stricter than Making, which lets a constructor leave an invalid
                           // value: here the error must be made and valid at every failure, since
                           // it can do without its details.
                           if (!*error || !(*error)->IsValid()) return "not made";
                           const Octets8 encoding = EncodingOf(**error);
                           return encoding == *whole || encoding == *bare ? "" : "encodes " + ToHex(encoding);
                         }};
          }};
}

// These operations have their own helpers because a failure may end in more than one good result,
// which the single expected encoding of Making cannot express.
TEST_F(OutOfMemoryOfServices, WithTextsThatMemoryCannotHold) {
  // Sweep is handed a function that builds the operations rather than the finished list, so the
  // unfailed runs inside the helpers take place when it calls that function.
  Sweep([] {
    return std::vector<Operation>{
        CopyingANotification(),
        MakingAnAuthRequestError(),
        Recording("BACnetStackEventNotificationParameters::SetFields with a long text",
                  [](BACnetStackEventNotificationParameters& record) {
                    return record.SetFields(ObjectType::analogInput, 2, 0, 4, EventType::outOfRange, NotifyType::alarm,
                                            EventState::highLimit, kLongText, CharacterSet::utf8, 0);
                  }),
        Recording("BACnetStackEventNotificationParameters::Set from a record with a long text and event values",
                  [](BACnetStackEventNotificationParameters& record) {
                    // The source record was already built by the unfailed fill in Recording, so a
                    // trial counts the copying and not the making of the source.
                    return record.Set(AlarmRecord(/*withValues=*/true));
                  }),
    };
  });
}

TEST_F(OutOfMemoryOfServices, MadeByTheirConstructorsAndSetters) { Sweep(Operations); }

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep

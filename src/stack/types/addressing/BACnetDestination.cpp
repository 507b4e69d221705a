#include "stack/types/addressing/BACnetDestination.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {
namespace {

using Time = BACnetPrimitiveTIME;

constexpr uint32_t kSecondsPerMinute = 60;
constexpr uint32_t kSecondsPerHour = 60 * kSecondsPerMinute;
constexpr uint32_t kSecondsPerDay = 24 * kSecondsPerHour;

// The seconds of the day that a time stands for: one, or more from its first unspecified field on.
struct SecondsOfDay {
  uint32_t first;
  uint32_t last;
};

SecondsOfDay GetSecondsOfDay(const Time& time) {
  if (time.GetHour() == Time::kUnspecified) return {0, kSecondsPerDay - 1};
  uint32_t start = time.GetHour() * kSecondsPerHour;
  if (time.GetMinute() == Time::kUnspecified) return {start, start + kSecondsPerHour - 1};
  start += time.GetMinute() * kSecondsPerMinute;
  if (time.GetSecond() == Time::kUnspecified) return {start, start + kSecondsPerMinute - 1};
  start += time.GetSecond();
  return {start, start};
}

}  // namespace

// BACnetDestination ::= SEQUENCE {
//   valid-days BACnetDaysOfWeek, from-time Time, to-time Time, recipient BACnetRecipient,
//   process-identifier Unsigned32, issue-confirmed-notifications BOOLEAN, transitions BACnetEventTransitionBits }
constinit const Schema BACnetDestination::kSchema{
    .name = "BACnetDestination",
    .datatype = Datatype::destination,
    .keptWithoutInput = true,
    .fields = {
        Application<&BACnetDestination::validDays_>("ValidDays").LoggedAs("validDays"),
        Application<&BACnetDestination::fromTime_>("FromTime").LoggedAs("fromTime"),
        Application<&BACnetDestination::toTime_>("ToTime").LoggedAs("toTime"),
        Application<&BACnetDestination::recipient_>("Recipient").LoggedAs("recipient"),
        Application<&BACnetDestination::processIdentifier_>("ProcessIdentifier").LoggedAs("processIdentifier"),
        Application<&BACnetDestination::issueConfirmedNotifications_>("IssueConfirmedNotifications")
            .LoggedAs("issueConfirmedNotifications"),
        Application<&BACnetDestination::transitions_>("Transitions").LoggedAs("transitions"),
        Check<&BACnetDestination::CheckBitCounts>(),
    }};

BACnetDestination::BACnetDestination(const BACnetRecipient& recipient, uint32_t processIdentifier,
                                     bool issueConfirmedNotifications)
    : BACnetDestination() {
  recipient_ = recipient;
  processIdentifier_.SetValue(processIdentifier);
  issueConfirmedNotifications_.SetValue(issueConfirmedNotifications);
  Revalidate();
}

bool BACnetDestination::SetRecipientDevice(uint32_t deviceInstance) {
  if (!recipient_.SetDevice({ObjectType::device, deviceInstance})) {
    return Log().Error("failed to set the recipient as a device");
  }
  Revalidate();
  return true;
}

bool BACnetDestination::IsValidDayAndTime(int64_t now, int32_t utcOffset) const {
  const BACnetDateTime local(now, utcOffset);
  if (!local.IsValid())
    return Log().Error("could not convert the current time; treating the destination as not viable");

  const unsigned day = local.GetDate().GetWeekday() - 1u;
  if (day >= validDays_.GetBitCount()) {
    return Log().Error(
        "Valid Days bitstring of [%zu] bits cannot answer for weekday [%u]; treating the day as NOT valid",
        validDays_.GetBitCount(), day);
  }
  if (!validDays_.GetBit(day)) return false;

  const uint32_t from = GetSecondsOfDay(fromTime_).first;
  const uint32_t to = GetSecondsOfDay(toTime_).last;
  if (from > to) {
    return Log().Error(
        "Destination From Time is later than To Time; the window is empty (cl. 12.21 defines no wrap-around rule)");
  }
  const uint32_t second = GetSecondsOfDay(local.GetTime()).first;
  return from <= second && second <= to;
}

void BACnetDestination::Reset() {
  static constexpr uint8_t kEveryDay[BACnetDaysOfWeek::kBitCount] = {1, 1, 1, 1, 1, 1, 1};
  static constexpr uint8_t kEveryTransition[BACnetEventTransitionBits::kBitCount] = {1, 1, 1};

  BACnetConstructed::Reset();
  validDays_.SetValue(kEveryDay);
  fromTime_.SetValue(0, 0, 0, 0);
  toTime_.SetValue(Time::kMaxHour, Time::kMaxMinute, Time::kMaxSecond, Time::kMaxHundredths);
  recipient_.SetAddress(BACnetAddress(0, {}));
  processIdentifier_.SetValue(0);
  issueConfirmedNotifications_.SetValue(false);
  transitions_.SetValue(kEveryTransition);
}

// A step of Decode, and reported as one.
bool BACnetDestination::CheckBitCounts(FieldReader& reader) const {
  const FailureContext here(reader.GetError(), Log().InClass(typeid(*this), "Decode"));
  if (validDays_.GetBitCount() < BACnetDaysOfWeek::kBitCount) {
    return Reject(here, RejectReason::invalidDataEncoding,
                  "Valid Days bitstring is [%zu] bits; it must carry at least [%zu] (cl. 12.21 BACnetDaysOfWeek)",
                  validDays_.GetBitCount(), BACnetDaysOfWeek::kBitCount);
  }
  if (transitions_.GetBitCount() < BACnetEventTransitionBits::kBitCount) {
    return Reject(
        here, RejectReason::invalidDataEncoding,
        "Transitions bitstring is [%zu] bits; it must carry at least [%zu] (cl. 21 BACnetEventTransitionBits)",
        transitions_.GetBitCount(), BACnetEventTransitionBits::kBitCount);
  }
  return true;
}

BACnetDestination& BACnetDestination::operator=(const BACnetDestination& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    validDays_ = other.validDays_;
    fromTime_ = other.fromTime_;
    toTime_ = other.toTime_;
    recipient_ = other.recipient_;
    processIdentifier_ = other.processIdentifier_;
    issueConfirmedNotifications_ = other.issueConfirmedNotifications_;
    transitions_ = other.transitions_;
  });
}

}  // namespace QVRBACnetStack

/*
 * Runs a countdown in milliseconds through the states idle, running and expired, and writes a
 * configured value to the referenced properties on a transition. Ticks shorten the countdown,
 * while property writes start, expire or clear it. Start, Expire and Clear first settle the state,
 * the remaining time and the expiration time, then end in FireTimerTransition, which stamps the
 * transition, writes its value and reports the new state. Reads answer from the same members,
 * except that the expiration time of a running timer is worked out afresh from the clock.
 */
#include "stack/objects/scheduling/BACnetStackTimer.h"

#include <algorithm>
#include <chrono>

#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/objects/BACnetStackObjectHelpers.h"
#include "stack/objects/DeviceTick.h"

namespace QVRBACnetStack {
namespace {

using BACnetStackObjectHelpers::ReadArray;
using Time = BACnetPrimitiveTIME;

constexpr uint32_t kMillisecondsPerHundredth = 10;
constexpr uint32_t kHundredthsPerSecond = 100;

BACnetDateTime Unspecified() {
  BACnetDateTime unspecified;
  unspecified.SetUnspecified();
  return unspecified;
}

// Keeps an unusable clock reading out of the stored times, which then read as unspecified.
BACnetDateTime OrUnspecified(const BACnetDateTime& moment) { return moment.IsValid() ? moment : Unspecified(); }

// The hour wraps at 24.
Time AdvanceTimeOfDay(const Time& start, uint32_t seconds, uint8_t hundredths) {
  namespace chrono = std::chrono;
  const chrono::seconds sum = chrono::hours(start.GetHour()) + chrono::minutes(start.GetMinute()) +
                              chrono::seconds(start.GetSecond()) + chrono::seconds(seconds);
  // Only the time of day is kept: 23:59:50 plus 20 seconds is 86410 seconds, and the remainder
  // after 86400 gives 00:00:10. Moving the date on is the caller's part.
  const chrono::hh_mm_ss time(sum % chrono::days(1));
  return Time(time.hours().count(), time.minutes().count(), time.seconds().count(), hundredths);
}

// Its line is the read's, and names it whichever of the read's steps runs this.
template <class Value, class Argument>
PropertyResult InsertScalarOrAbort(const PropertyRead& read, const Argument& argument) {
  using InRead = ReportsAs<"QVRBACnetStack::BACnetStackTimer::GetProperty">;
  if (read.value.Emplace<Value>(argument)) return PropertyResult::served;
  return Abort({read.error, InRead()}, AbortReason::other,
               "BACnetStackTimer::GetProperty - out of memory building the property value");
}

}  // namespace

// Both times stay unspecified until a transition sets them.
BACnetStackTimer::BACnetStackTimer() : updateTime_(Unspecified()), expirationTime_(Unspecified()) {
  ResetStateChangeValues();
}

void BACnetStackTimer::Reset(BACnetDBDevice& device) {
  // The state is set directly and not through Clear, so a reset writes nothing to the references
  // and reports no change of state.
  state_ = TimerState::idle;
  lastStateChange_ = TimerTransition::none;
  presentValue_ = 0;
  initialTimeout_ = 0;
  defaultTimeout_ = 0;
  minPresValue_ = 0;
  // With a minimum of 0 and the largest maximum, the range excludes no 32-bit timeout.
  maxPresValue_ = std::numeric_limits<uint32_t>::max();
  updateTime_ = Unspecified();
  expirationTime_ = Unspecified();
  ResetStateChangeValues();
  SetReferences(device, {});
  SetPriorityForWriting(kLowestCommandPriority);
}

// The constructor's and Reset's step, whose lines are theirs.
void BACnetStackTimer::ResetStateChangeValues(LogSite site) {
  for (unsigned position = 0; position < kTransitionCount; ++position) {
    if (!stateChangeValues_[position].SetNoValue()) {
      // Elements are named by their array index, which starts at 1 and equals the number of the
      // transition.
      site.Error("failed to initialise State_Change_Values element %u to no-value", position + 1);
    }
  }
}

// Equal bounds are allowed and fix the timeout to one value. Neither a running countdown nor the
// default timeout is adjusted; WriteTimerRunning fits the default into the range when it is used.
// A refused range leaves the old one in place.
bool BACnetStackTimer::SetTimeoutRange(uint32_t minimum, uint32_t maximum) {
  if (minimum > maximum) return false;
  minPresValue_ = minimum;
  maxPresValue_ = maximum;
  return true;
}

bool BACnetStackTimer::SetStateChangeValue(TimerTransition transition, BACnetTimerStateChangeValue value) {
  // The lookup serves as the range check, so the subtraction below can neither wrap nor pass the
  // end of the array.
  if (!GetStateChangeValue(transition) || !value.IsValid()) return false;
  stateChangeValues_[static_cast<size_t>(transition) - 1] = std::move(value);
  return true;
}

// Transition 1 is found at position 0. A number of 0 or above kTransitionCount has no entry and
// gives null.
const BACnetTimerStateChangeValue* BACnetStackTimer::GetStateChangeValue(TimerTransition transition) const {
  const auto number = static_cast<size_t>(transition);
  return number >= 1 && number <= kTransitionCount ? &stateChangeValues_[number - 1] : nullptr;
}

// Adding 1750 ms to 10:00:00.50 gives 175 + 50 = 225 hundredths, which is 2 seconds and 25
// hundredths, so the result is 10:00:02.25. An invalid start gives an unspecified result.
BACnetDateTime BACnetStackTimer::AddMilliseconds(const BACnetDateTime& start, uint32_t milliseconds) {
  const Time& time = start.GetTime();
  // Dividing before adding keeps the sum within 32 bits even for the longest timeout. Parts of a
  // hundredth are dropped: 1759 ms counts as 175 hundredths. Unspecified hundredths count as 0.
  const uint32_t allHundredths = milliseconds / kMillisecondsPerHundredth +
                                 (time.GetHundredths() == Time::kUnspecified ? 0 : time.GetHundredths());
  const uint32_t seconds = allHundredths / kHundredthsPerSecond;

  BACnetDateTime end = start;
  const std::optional<int64_t> instant = start.ToTimeT(0);
  // The conversion moves the date past midnight where needed. If the start yields no instant, its
  // date is kept and only the time of day moves on.
  if (!start.IsValid() || (instant && !end.DateTimeFromTimeT(*instant + seconds, 0))) return Unspecified();
  // The instant counts whole seconds, so the time is set again from its fields to carry the
  // hundredths.
  end.SetTime(AdvanceTimeOfDay(time, seconds, allHundredths % kHundredthsPerSecond));
  return end;
}

// Transitions

void BACnetStackTimer::Tick(const ObjectContext& context, DeviceTick& tick) {
  // While out of service the countdown is held, not cancelled: presentValue_ stays and goes on
  // from there later.
  if (!IsRunning() || context.IsOutOfService()) return;
  // The strict comparison keeps the unsigned subtraction from wrapping and makes an exact hit
  // expire. With 250 ms left and ticks of 100 ms, the remainder goes to 150, then 50, and the
  // third tick expires the timer.
  if (tick.GetElapsedMilliseconds() < presentValue_) {
    presentValue_ -= tick.GetElapsedMilliseconds();
  } else {
    Expire(context, TimerTransition::runningToExpired, tick.GetLocalDateTime());
  }
}

// Starting a running timer restarts it with the new timeout. The timeout is taken as given, so
// callers check or clamp it first.
void BACnetStackTimer::Start(const ObjectContext& context, uint32_t timeout, const BACnetDateTime& now) {
  // The transition depends on the state being left, so it must be chosen before state_ is set
  // below.
  TimerTransition transition = TimerTransition::idleToRunning;
  if (state_ == TimerState::running) transition = TimerTransition::runningToRunning;
  if (state_ == TimerState::expired) transition = TimerTransition::expiredToRunning;

  state_ = TimerState::running;
  // initialTimeout_ keeps the full timeout while presentValue_ counts down from it.
  presentValue_ = initialTimeout_ = timeout;
  expirationTime_ = AddMilliseconds(now, timeout);
  FireTimerTransition(context, transition, now);
}

void BACnetStackTimer::Expire(const ObjectContext& context, TimerTransition cause, const BACnetDateTime& now) {
  // Only a running timer can expire. A forced expiry of an idle or expired timer therefore changes
  // nothing and writes nothing.
  if (!IsRunning()) return;
  state_ = TimerState::expired;
  presentValue_ = 0;
  // The actual moment of expiry replaces the forecast made at the start.
  expirationTime_ = OrUnspecified(now);
  FireTimerTransition(context, cause, now);
}

void BACnetStackTimer::Clear(const ObjectContext& context, const BACnetDateTime& now) {
  // Clearing an idle timer is no transition, so nothing is stamped, written or reported.
  if (state_ == TimerState::idle) return;
  // Read before state_ changes, since the state being left tells the two transitions apart.
  const TimerTransition transition = IsRunning() ? TimerTransition::runningToIdle : TimerTransition::expiredToIdle;
  state_ = TimerState::idle;
  presentValue_ = 0;
  expirationTime_.SetUnspecified();
  FireTimerTransition(context, transition, now);
}

// The last step of each transition, since a Channel among the references may write back to this Timer.
void BACnetStackTimer::FireTimerTransition(const ObjectContext& context, TimerTransition transition,
                                           const BACnetDateTime& now) {
  // Stamped before the references are written, so that a write coming back to this timer finds the
  // finished transition, and its own stamps are not overwritten afterwards.
  lastStateChange_ = transition;
  updateTime_ = OrUnspecified(now);
  // A transition whose entry is missing or set to no-value writes nothing, but the state is still
  // reported below.
  if (const BACnetObjectBase* value = WrittenValueOf(GetStateChangeValue(transition))) {
    WriteToReferences(context, *value);
  }
  context.Report(PropertyId::timerState);
}

// Every arm of a State_Change_Values entry but no-value holds the value to write (clause 12.31); a constructed value
// is written as its content.
const BACnetObjectBase* BACnetStackTimer::WrittenValueOf(const BACnetTimerStateChangeValue* entry) {
  if (!entry || entry->IsNoValue()) return nullptr;
  const auto* content = entry->GetArmIf<BACnetAbstractSyntaxType>(BACnetTimerStateChangeValue::constructedValue);
  if (!content) return entry->GetArm();
  // Content of exactly one object can be written. With none or several there is no single value,
  // so nothing is written.
  return content->GetSize() == 1 ? content->GetObjectAt(0) : nullptr;
}

// Reading

PropertyResult BACnetStackTimer::ReadGenerated(const ObjectContext& context, const PropertyRead& read) {
  const ReportingScope scope{"BACnetStackTimer", "GetProperty", __FILE__};
  switch (read.property) {
    case PropertyId::presentValue:
      return InsertScalarOrAbort<BACnetPrimitiveUINT>(read, presentValue_);
    case PropertyId::defaultTimeout:
      return InsertScalarOrAbort<BACnetPrimitiveUINT>(read, defaultTimeout_);
    case PropertyId::initialTimeout:
      return InsertScalarOrAbort<BACnetPrimitiveUINT>(read, initialTimeout_);
    case PropertyId::minPresValue:
      return InsertScalarOrAbort<BACnetPrimitiveUINT>(read, minPresValue_);
    case PropertyId::maxPresValue:
      return InsertScalarOrAbort<BACnetPrimitiveUINT>(read, maxPresValue_);
    case PropertyId::resolution:
      return InsertScalarOrAbort<BACnetPrimitiveUINT>(read, kResolution);
    case PropertyId::priorityForWriting:
      return InsertScalarOrAbort<BACnetPrimitiveUINT>(read, GetPriorityForWriting());
    case PropertyId::timerState:
      return InsertScalarOrAbort<BACnetTimerState>(read, state_);
    case PropertyId::lastStateChange:
      return InsertScalarOrAbort<BACnetTimerTransition>(read, lastStateChange_);
    case PropertyId::timerRunning:
      return InsertScalarOrAbort<BACnetPrimitiveBOOL>(read, IsRunning());
    case PropertyId::updateTime:
      return InsertScalarOrAbort<BACnetDateTime>(read, updateTime_);
    case PropertyId::expirationTime:
      // Not the stored member alone: for a running timer the answer depends on the clock at the
      // time of the read.
      return InsertScalarOrAbort<BACnetDateTime>(read, GetExpirationTime(context));
    case PropertyId::stateChangeValues:
      return ReadStateChangeValues(read);
    case PropertyId::listOfObjectPropertyReferences:
      return ReadReferences(read);
    default:
      if (read.forPeer) {
        Log().Notice("propertyIdentifier=[%u] is not handled by this timer memory object", unsigned(read.property));
      }
      return PropertyResult::declined;
  }
}

// Worked out anew while the timer runs: the clock may have been set, or the countdown held while out of service.
BACnetDateTime BACnetStackTimer::GetExpirationTime(const ObjectContext& context) const {
  // When the timer is not running, or the clock cannot be read, the stored time is the answer.
  const std::optional<BACnetDateTime> now = IsRunning() ? context.GetLocalDateTime() : std::nullopt;
  // With 90000 ms left at 10:00:00, the answer is 10:01:30.
  return now ? AddMilliseconds(*now, presentValue_) : expirationTime_;
}

// An element that cannot be copied or appended aborts the read with other, in the read's own words.
PropertyResult BACnetStackTimer::ReadStateChangeValues(const PropertyRead& read) const {
  using InRead = ReportsAs<"QVRBACnetStack::BACnetStackTimer::GetProperty">;
  using BACnetStackObjectHelpers::ArrayPart;
  // The first function builds an element from its zero-based position; the second is given the
  // part that failed and words the abort.
  return ReadArray(
      read, kTransitionCount, [&](size_t position) { return stateChangeValues_[position].Clone(); },
      [&](ArrayPart part, size_t position) -> PropertyResult {
        switch (part) {
          case ArrayPart::size:
            return Abort({read.error, InRead()}, AbortReason::other,
                         "BACnetStackTimer::GetProperty - out of memory building the property value");
          case ArrayPart::indexedElement:
            return Abort({read.error, InRead()}, AbortReason::other,
                         "BACnetStackTimer::GetProperty - out of memory cloning stateChangeValues element");
          // Leaves the switch for the abort below, which names the element by its index counted
          // from 1.
          case ArrayPart::everyElement:
            break;
        }
        return Abort({read.error, InRead()}, AbortReason::other,
                     "BACnetStackTimer::GetProperty - out of memory cloning stateChangeValues element index=[%u]",
                     unsigned(position + 1));
      });
}

PropertyResult BACnetStackTimer::ReadReferences(const PropertyRead& read) const {
  using InRead = ReportsAs<"QVRBACnetStack::BACnetStackTimer::GetProperty">;
  using BACnetStackObjectHelpers::ArrayPart;
  // References are not held as ready-made objects to clone; each is built for the answer from its
  // position.
  return ReadArray(
      read, GetReferences().size(), [&](size_t position) { return BuildReference(position); },
      [&](ArrayPart part, size_t position) -> PropertyResult {
        if (part == ArrayPart::size) {
          return Abort({read.error, InRead()}, AbortReason::other,
                       "BACnetStackTimer::GetProperty - out of memory building the property value");
        }
        return Abort({read.error, InRead()}, AbortReason::other,
                     "BACnetStackTimer::GetProperty - out of memory building listOfObjectPropertyReferences element "
                     "index=[%u]",
                     unsigned(position));
      });
}

// Writing

PropertyResult BACnetStackTimer::WriteGenerated(const ObjectContext& context, const PropertyWrite& write) {
  const ReportingScope scope{"BACnetStackTimer", "SetProperty", __FILE__};
  // Fetched ahead of the switch because the transitions stamp their times with it. Without a clock
  // each write through here is aborted, even one that would not use the time.
  const std::optional<BACnetDateTime> now = context.GetLocalDateTime();
  if (!now) return Abort(write.error, AbortReason::other, "get system time callback does not exist");

  switch (write.property) {
    case PropertyId::presentValue:
      return WritePresentValue(context, write, *now);
    case PropertyId::timerRunning:
      return WriteTimerRunning(context, write, *now);
    case PropertyId::timerState:
      return WriteTimerState(context, write, *now);
    case PropertyId::defaultTimeout:
      return WriteDefaultTimeout(write);
    case PropertyId::minPresValue:
    case PropertyId::maxPresValue:
    case PropertyId::resolution:
    case PropertyId::updateTime:
    case PropertyId::expirationTime:
    case PropertyId::initialTimeout:
    case PropertyId::lastStateChange:
    case PropertyId::stateChangeValues:
    case PropertyId::listOfObjectPropertyReferences:
    case PropertyId::priorityForWriting:
      Log().Notice("propertyIdentifier=[%u] is held by the timer engine and cannot be written",
                   unsigned(write.property));
      // Properties the timer keeps itself are refused, while ones it does not hold are declined
      // below without an error.
      return write.Refuse(ErrorCode::writeAccessDenied);
    default:
      Log().Notice("propertyIdentifier=[%u] is not held by the timer engine", unsigned(write.property));
      return PropertyResult::declined;
  }
}

PropertyResult BACnetStackTimer::WritePresentValue(const ObjectContext& context, const PropertyWrite& write,
                                                   const BACnetDateTime& now) {
  const auto* timeout = write.value.GetAs<BACnetPrimitiveUINT>();
  if (!timeout) return write.Refuse(ErrorCode::invalidDataType);
  // Handled before the range check, so 0 stops the timer even when minPresValue_ is above 0. If
  // the timer is not running, the write is still served and has no effect.
  if (timeout->GetValue() == 0) {
    Expire(context, TimerTransition::forcedToExpired, now);
    return PropertyResult::served;
  }
  if (!IsTimeoutInRange(timeout->GetValue())) return write.Refuse(ErrorCode::valueOutOfRange);
  Start(context, timeout->GetValue(), now);
  return PropertyResult::served;
}

PropertyResult BACnetStackTimer::WriteTimerRunning(const ObjectContext& context, const PropertyWrite& write,
                                                   const BACnetDateTime& now) {
  const auto* running = write.value.GetAs<BACnetPrimitiveBOOL>();
  if (!running) return write.Refuse(ErrorCode::invalidDataType);
  if (running->GetValue()) {
    // The default may lie outside the range, as it is 0 after Reset and SetTimeoutRange does not
    // touch it. With a default of 0 and a range of 1000 to 60000 the timer starts at 1000. The
    // clamp needs minimum <= maximum, which SetTimeoutRange keeps.
    Start(context, std::clamp(defaultTimeout_, minPresValue_, maxPresValue_), now);
  } else {
    Expire(context, TimerTransition::forcedToExpired, now);
  }
  return PropertyResult::served;
}

PropertyResult BACnetStackTimer::WriteTimerState(const ObjectContext& context, const PropertyWrite& write,
                                                 const BACnetDateTime& now) {
  const auto* state = write.value.GetAs<BACnetPrimitiveENUM>();
  if (!state) return write.Refuse(ErrorCode::invalidDataType);
  // Idle is the one state that can be written; running and expired are reached through
  // Present_Value or Timer_Running.
  if (TimerState{state->GetValue()} != TimerState::idle) return write.Refuse(ErrorCode::valueOutOfRange);
  Clear(context, now);
  return PropertyResult::served;
}

PropertyResult BACnetStackTimer::WriteDefaultTimeout(const PropertyWrite& write) {
  const auto* timeout = write.value.GetAs<BACnetPrimitiveUINT>();
  if (!timeout) return write.Refuse(ErrorCode::invalidDataType);
  if (!IsTimeoutInRange(timeout->GetValue())) return write.Refuse(ErrorCode::valueOutOfRange);
  // Used the next time Timer_Running is written as true; a countdown under way keeps its timeout.
  defaultTimeout_ = timeout->GetValue();
  return PropertyResult::served;
}

}  // namespace QVRBACnetStack

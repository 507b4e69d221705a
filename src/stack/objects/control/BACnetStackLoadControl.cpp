#include "stack/objects/control/BACnetStackLoadControl.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "stack/host/BACnetStackCallbacks.h"
#include "stack/objects/DeviceTick.h"

namespace QVRBACnetStack {
namespace {

using Arm = BACnetShedLevel::Choice;

constexpr int64_t kSecondsPerMinute = 60;
constexpr double kFullLoadPercent = 100;
constexpr double kNoFigure = std::numeric_limits<double>::quiet_NaN();

int64_t ToLocalTime(int64_t now, int32_t utcOffset) { return now - utcOffset * kSecondsPerMinute; }

// As a REAL; false for NaN too.
bool IsFinite(double value) { return std::abs(value) <= std::numeric_limits<float>::max(); }

double ValueOf(const BACnetShedLevel& level) {
  if (level.GetChoice() == Arm::amount) return level.GetAmount();
  return level.GetChoice() == Arm::percent ? level.GetPercent() : level.GetLevel();
}

BACnetShedLevel InArm(Arm arm, double value) {
  const auto whole = [&] { return uint32_t(std::clamp<double>(value, 0, std::numeric_limits<uint32_t>::max())); };
  BACnetShedLevel level;
  if (arm == Arm::amount) {
    level.SetAmount(static_cast<float>(value));
  } else if (arm == Arm::level) {
    level.SetLevel(whole());
  } else {
    level.SetPercent(whole());
  }
  return level;
}

double NoShedValue(Arm arm) { return arm == Arm::percent ? kFullLoadPercent : 0; }

BACnetShedLevel NoShedIn(Arm arm) { return InArm(arm, NoShedValue(arm)); }

}  // namespace

BACnetStackLoadControl::BACnetStackLoadControl(uint32_t defaultDutyWindow, float fullDutyBaseline)
    : defaultDutyWindow_(defaultDutyWindow), fullDutyBaseline_(fullDutyBaseline), requested_(NoShedIn(Arm::percent)) {
  FinishRequest();
}

bool BACnetStackLoadControl::SetShedLevels(std::vector<ShedStep> steps) {
  if (std::ranges::count(steps, 0u, &ShedStep::level) != 0) return false;
  steps_ = std::move(steps);
  return true;
}

bool BACnetStackLoadControl::IsNoShed(const BACnetShedLevel& level) {
  return ValueOf(level) == NoShedValue(level.GetChoice());
}

BACnetShedLevel BACnetStackLoadControl::EffectiveRequestedLevel() const {
  if (requested_.GetChoice() != Arm::level || IsNoShed(requested_) || steps_.empty()) return requested_;
  uint32_t effective = std::ranges::min_element(steps_, {}, &ShedStep::level)->level;
  for (const ShedStep& step : steps_) {
    if (step.level <= requested_.GetLevel()) effective = std::max(effective, step.level);
  }
  return InArm(Arm::level, effective);
}

// The life of a request

void BACnetStackLoadControl::StartRequest() {
  expected_ = EffectiveRequestedLevel();
  if (!IsShedding() || actual_.GetChoice() != requested_.GetChoice()) actual_ = expected_;
  state_ = ShedState::shedRequestPending;
}

void BACnetStackLoadControl::Replan() {
  if (IsActive()) return StartRequest();
  expected_ = actual_ = NoShedIn(requested_.GetChoice());
}

void BACnetStackLoadControl::FinishRequest() {
  state_ = ShedState::shedInactive;
  expected_ = NoShedIn(expected_.GetChoice());
  requested_ = actual_ = NoShedIn(requested_.GetChoice());
  startTime_.SetUnspecified();
  startSeconds_.reset();
  dutyWindow_ = defaultDutyWindow_;
  shedDuration_ = 0;
}

void BACnetStackLoadControl::SetStartTime(const BACnetDateTime& time) {
  startTime_ = time;
  startSeconds_ = time.ToTimeT(0);
}

bool BACnetStackLoadControl::HasStarted(int64_t time) const { return startSeconds_ && time >= *startSeconds_; }

bool BACnetStackLoadControl::HasEnded(int64_t time) const {
  return startSeconds_ && time >= *startSeconds_ + shedDuration_ * kSecondsPerMinute;
}

bool BACnetStackLoadControl::ShouldShed(int64_t time) const {
  if (IsShedding() && !HasClockGoneBack(time)) return !HasEnded(time);
  return IsActive() && IsDue(time);
}

// Running

void BACnetStackLoadControl::Tick(const ObjectContext& context, DeviceTick& tick) {
  if (tick.Now() == 0) {
    ReportsAs<"QVRBACnetStack::BACnetDBDevice::RunLoadControl">().Error("currentTime is zero");
    return;
  }
  RunLoadControl(context, ToLocalTime(tick.Now(), tick.GetUtcOffset()));
}

// A request whose time has come does not wait for the next tick.
void BACnetStackLoadControl::RunIfDue(const ObjectContext& context) {
  const auto now = static_cast<int64_t>(context.callbacks.Now());
  if (now == 0 || state_ != ShedState::shedRequestPending) return;
  const int64_t time = ToLocalTime(now, context.GetUtcOffset());
  if (ShouldShed(time)) RunLoadControl(context, time);
}

void BACnetStackLoadControl::RunLoadControl(const ObjectContext& context, int64_t time) {
  Run(time, ShouldShed(time) ? AskHostToShed(context) : std::nullopt);
}

std::optional<HostShedAnswer> BACnetStackLoadControl::AskHostToShed(const ObjectContext& context) const {
  const BACnetShedLevel level = EffectiveRequestedLevel();
  const auto& hook = context.callbacks.HookLoadControlShed;
  // A host that does not take part is taken to comply.
  if (!hook) return HostShedAnswer{.expectedValue = kNoFigure, .actualValue = ValueOf(level)};

  const HostShedRequest request{static_cast<uint8_t>(level.GetChoice()), ValueOf(level), dutyWindow_};
  HostShedAnswer answer{.expectedValue = kNoFigure};
  if (!hook(context.GetDeviceInstance(), context.GetInstance(), request, answer)) return std::nullopt;
  return answer;
}

// A disabled object is always inactive: the write of Enable ends its request.
void BACnetStackLoadControl::Run(int64_t time, const std::optional<HostShedAnswer>& answer) {
  if (IsActive() && HasClockGoneBack(time)) StartRequest();
  lastRunTime_ = time;
  if (!IsActive()) return;
  if (IsShedOver(time)) return FinishRequest();
  if (!answer) return;

  state_ = answer->compliant ? ShedState::shedCompliant : ShedState::shedNonCompliant;
  SetActualShedLevelFromHost(answer->actualValue);
  SetExpectedShedLevelFromHost(answer->expectedValue);
}

void BACnetStackLoadControl::SetActualShedLevelFromHost(double value) {
  const ReportingScope scope;  // its own line, also when a property write runs it
  if (IsFinite(value)) {
    actual_ = InArm(requested_.GetChoice(), value);
  } else {
    Log().Error("host-reported achieved shed value is not finite - Actual_Shed_Level left unchanged");
  }
}

void BACnetStackLoadControl::SetExpectedShedLevelFromHost(double value) {
  if (IsFinite(value)) expected_ = InArm(requested_.GetChoice(), value);
}

}  // namespace QVRBACnetStack

#pragma once

#include <string>
#include <vector>

#include "stack/enums/ObjectEnums.h"
#include "stack/objects/ObjectState.h"
#include "stack/types/control/BACnetShedLevel.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {

// A Load Control object (clause 12.28): keeps a request to shed load, asks the host to carry it out for as long as it
// lasts, and shows what the host achieved.
class BACnetStackLoadControl final : public ObjectState {
 public:
  static constexpr ObjectType kObjectType = ObjectType::loadControl;
  static constexpr uint32_t kMaxShedDuration = 5'256'000;  // minutes: ten years

  // An element of Shed_Levels, with that of Shed_Level_Descriptions.
  struct ShedStep {
    uint32_t level = 0;
    std::string description;
  };

  // Duty_Window, in minutes, returns to its default whenever a request ends.
  explicit BACnetStackLoadControl(uint32_t defaultDutyWindow = 0, float fullDutyBaseline = 0);

  // A peer may change the levels, but not their number. Level 0, which means no shed, is refused.
  bool SetShedLevels(std::vector<ShedStep> steps);

  // _Properties.cpp
  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) override;

  void Tick(const ObjectContext& context, DeviceTick& tick) override;

 private:
  static bool IsNoShed(const BACnetShedLevel& level);
  bool IsActive() const { return state_ != ShedState::shedInactive; }
  bool IsShedding() const { return state_ == ShedState::shedCompliant || state_ == ShedState::shedNonCompliant; }

  // These times are local, in seconds.
  bool HasStarted(int64_t time) const;
  bool HasEnded(int64_t time) const;
  bool IsShedOver(int64_t time) const { return startTime_.IsPattern() || HasEnded(time); }
  bool IsDue(int64_t time) const { return !IsShedOver(time) && !IsNoShed(requested_) && HasStarted(time); }
  bool HasClockGoneBack(int64_t time) const { return lastRunTime_ && time < *lastRunTime_; }
  bool ShouldShed(int64_t time) const;
  void RunLoadControl(const ObjectContext& context, int64_t time);
  // There is no answer when the host was not asked, or refused.
  void Run(int64_t time, const std::optional<HostShedAnswer>& answer);

  void RunIfDue(const ObjectContext& context);
  std::optional<HostShedAnswer> AskHostToShed(const ObjectContext& context) const;
  // A requested level that the load does not have becomes the next lower one that it has.
  BACnetShedLevel EffectiveRequestedLevel() const;
  void StartRequest();
  void Replan();
  void FinishRequest();
  void SetStartTime(const BACnetDateTime& time);
  void SetActualShedLevelFromHost(double value);
  void SetExpectedShedLevelFromHost(double value);

  PropertyResult WriteOwnProperty(const PropertyWrite& write);
  bool TakesRequests(const PropertyWrite& write) const;
  PropertyResult WriteEnable(const PropertyWrite& write);
  PropertyResult WriteStartTime(const PropertyWrite& write);
  PropertyResult WriteDutyWindow(const PropertyWrite& write);
  PropertyResult WriteRequestedShedLevel(const PropertyWrite& write);
  PropertyResult WriteShedDuration(const PropertyWrite& write);
  PropertyResult WriteOneShedLevel(const PropertyWrite& write);
  PropertyResult WriteAllShedLevels(const PropertyWrite& write);

  std::vector<ShedStep> steps_;
  uint32_t defaultDutyWindow_;
  float fullDutyBaseline_;

  bool enable_ = true;
  ShedState state_ = ShedState::shedInactive;
  BACnetShedLevel requested_;  // all three always have an arm
  BACnetShedLevel expected_;
  BACnetShedLevel actual_;
  BACnetDateTime startTime_;
  std::optional<int64_t> startSeconds_;  // Start_Time, when it is a point in time
  uint32_t shedDuration_ = 0;            // minutes
  uint32_t dutyWindow_ = 0;
  std::optional<int64_t> lastRunTime_;
};

}  // namespace QVRBACnetStack

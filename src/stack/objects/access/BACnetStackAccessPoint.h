#pragma once

#include "stack/enums/AccessEnums.h"
#include "stack/objects/StateRoles.h"
#include "stack/objects/access/AccessValues.h"
#include "stack/objects/access/Countdown.h"
#include "stack/types/access/BACnetAuthenticationPolicy.h"
#include "stack/types/control/CommandPriority.h"

namespace QVRBACnetStack {

// What the point's owner sets. The times are in seconds; 0 never runs out.
struct AccessPointSettings {
  uint32_t lockoutRelinquishTime = 0;
  uint32_t maxFailedAttempts = 0;
  uint32_t failedAttemptsTime = 0;
  uint32_t activeAuthenticationPolicy = 1;  // 0 is a configuration error
  std::vector<BACnetAuthenticationPolicy> authenticationPolicies = {};
  ObjectReferences accessDoors = {};
  uint8_t priorityForWriting = kLowestCommandPriority;
  AuthorizationMode authorizationMode = AuthorizationMode::authorize;
  bool occupancyUpperLimitEnforced = false;
  bool occupancyLowerLimitEnforced = false;
  bool occupancyCountAdjust = false;
  BACnetDeviceObjectReference zoneTo = UnsetReference(ObjectType::accessZone);
  BACnetDeviceObjectReference zoneFrom = UnsetReference(ObjectType::accessZone);
  bool musterPoint = false;
};

struct AccessEventRecord {
  AccessEvent event = AccessEvent::none;
  uint32_t tag = 0;
  BACnetDateTime time = UnspecifiedDateTime();
  BACnetDeviceObjectReference credential = UnsetReference(ObjectType::accessCredential);
};

// An Access Point (clause 12.31): its lockout, and the access events that tell of it and of Out_Of_Service.
class BACnetStackAccessPoint final : public ObjectState, public ReliabilitySource {
 public:
  static constexpr ObjectType kObjectType = ObjectType::accessPoint;
  static constexpr size_t kMaxRecordedEvents = 8;

  AccessPointSettings& GetSettings() { return settings_; }
  // Starts Failed_Attempts_Time anew, after which they are forgotten.
  void SetFailedAttempts(uint32_t count);
  // Answers how many references named the old device.
  size_t ReplaceDeviceInstance(uint32_t oldInstance, uint32_t newInstance);

  // Takes the next tag. A client knows a new event by its time, so each is later than the last, if only by a hundredth.
  void FireAccessEvent(AccessEvent event, const BACnetDateTime& time, const BACnetDeviceObjectReference& credential);
  // For an owner whose request may fire several events: the latest of those between the two calls.
  void StartRecording() { recordedEvents_.emplace(); }
  std::vector<AccessEventRecord> FinishRecording();

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) override;
  void Tick(const ObjectContext& context, DeviceTick& tick) override;
  void OnDeviceRenumbered(BACnetDBDevice& device, uint32_t oldInstance, uint32_t newInstance) override;
  Reliability GetOwnReliability(const ObjectContext& context) const override;

 private:
  void RecordEvent();
  void SetLockout(bool lockout, const BACnetDateTime& now);
  void AdvanceTimers(const ObjectContext& context, DeviceTick& tick);
  bool NoteOutOfService(bool outOfService, DeviceTick& tick);
  void HandEventToReporting(const ObjectContext& context) const;

  uint32_t GetNumberOfAuthenticationPolicies() const;
  PropertyResult ReadSetting(const PropertyRead& read) const;
  PropertyResult ReadReliability(const ObjectContext& context, const PropertyRead& read) const;
  PropertyResult WriteActiveAuthenticationPolicy(const ObjectContext& context, const PropertyWrite& write);
  PropertyResult WriteLockout(const ObjectContext& context, const PropertyWrite& write);
  PropertyResult WriteThreatLevel(const ObjectContext& context, const PropertyWrite& write);

  AccessPointSettings settings_;
  bool lockout_ = false;
  Countdown relinquishTimer_;
  uint32_t failedAttempts_ = 0;
  Countdown failedAttemptsTimer_;
  uint32_t threatLevel_ = 0;
  std::optional<bool> lastOutOfService_;

  AccessEventRecord event_;
  std::optional<BACnetDateTime> lastCompleteEventTime_;
  std::optional<std::vector<AccessEventRecord>> recordedEvents_;  // while recording
};

}  // namespace QVRBACnetStack

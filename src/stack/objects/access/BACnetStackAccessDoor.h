#pragma once

#include "stack/enums/AccessEnums.h"
#include "stack/objects/CommandableState.h"
#include "stack/objects/access/AccessValues.h"
#include "stack/objects/access/Countdown.h"

namespace QVRBACnetStack {

// The times are in tenths of a second.
struct AccessDoorSettings {
  DoorValue relinquishDefault = DoorValue::lock;
  uint32_t pulseTime = 0;
  uint32_t extendedPulseTime = 0;
  uint32_t unlockDelayTime = 0;
  uint32_t openTooLongTime = 0;
  std::vector<DoorAlarmState> maskedAlarmValues = {};
  ObjectReferences doorMembers = {};
};

// An Access Door (clause 12.26): its commands, the timing of a pulse, and the watch on a door that is left open. The
// host tells how the door and its lock really stand.
class BACnetStackAccessDoor final : public CommandableState {
 public:
  static constexpr ObjectType kObjectType = ObjectType::accessDoor;

  explicit BACnetStackAccessDoor(AccessDoorSettings settings = {});

  DoorValue GetPresentValue() const;
  DoorAlarmState GetDoorAlarmState() const { return alarmState_; }
  const std::vector<DoorAlarmState>& GetMaskedAlarmValues() const { return settings_.maskedAlarmValues; }

  // No value relinquishes. A pulse never waits under a higher priority: it is accepted, and withdrawn at once.
  bool WritePresentValue(std::optional<DoorValue> value, uint8_t priority, const CommandOrigin& origin);
  // A masked state becomes normal.
  bool SetDoorAlarmState(DoorAlarmState state);

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) override;
  void Tick(const ObjectContext& context, DeviceTick& tick) override;

 private:
  struct Pulse {
    bool operator==(const Pulse&) const = default;

    uint8_t priority;
    DoorValue value;
  };

  bool WriteArraySlotValue(uint8_t priority, DoorValue value, const CommandOrigin& origin);
  bool WriteArraySlotNull(uint8_t priority, const CommandOrigin& origin);
  bool RelinquishWithoutCommand(uint8_t priority);
  void ApplyPresentValue();
  void FollowPresentValue(DoorValue value);
  void TimePulse(DoorValue value);

  void AdvancePulse(uint64_t elapsed);
  void WatchOpenDoor(uint64_t elapsed, std::optional<DoorStatus> status, bool outOfService);

  DoorSecuredStatus DeriveSecuredStatus(const ObjectContext& context) const;
  PropertyResult WriteCommand(const ObjectContext& context, const PropertyWrite& write);
  PropertyResult WriteAlarmState(const ObjectContext& context, const PropertyWrite& write);

  AccessDoorSettings settings_;
  DoorValue lastValue_;      // the Present_Value that was last applied
  DoorValue releasedValue_;  // follows it, but for the unlock delay
  std::optional<Pulse> pulse_;
  Countdown pulseTimer_;
  Countdown unlockDelay_;
  Countdown openTooLongTimer_;
  DoorAlarmState alarmState_ = DoorAlarmState::normal;
};

}  // namespace QVRBACnetStack

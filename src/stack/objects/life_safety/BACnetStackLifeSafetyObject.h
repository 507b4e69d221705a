#pragma once

#include <vector>

#include "stack/enums/LifeSafetyEnums.h"
#include "stack/objects/StateRoles.h"
#include "stack/types/control/BACnetValueSource.h"

namespace QVRBACnetStack {

// A Life Safety Point (clause 12.15), and all that a Zone has in common with one. Tracking_Value follows the input;
// Present_Value does so too until it reaches an alarm or fault state, which it holds until it is reset.
class BACnetStackLifeSafetyObject : public ObjectState, public ValueSourceKeeper {
 public:
  static constexpr ObjectType kObjectType = ObjectType::lifeSafetyPoint;

  // The states that latch. With all three empty none does.
  struct ValueLists {
    std::vector<LifeSafetyState> alarmValues = {};
    std::vector<LifeSafetyState> lifeSafetyAlarmValues = {};
    std::vector<LifeSafetyState> faultValues = {};
  };

  explicit BACnetStackLifeSafetyObject(LifeSafetyMode mode = LifeSafetyMode::off);

  void SetValueLists(ValueLists lists) { lists_ = std::move(lists); }
  void SetAcceptedModes(std::vector<LifeSafetyMode> modes) { acceptedModes_ = std::move(modes); }
  void SetOperationExpected(LifeSafetyOperation operation) { operationExpected_ = operation; }

  LifeSafetyState GetPresentValue() const { return presentValue_; }
  LifeSafetyState GetTrackingValue() const { return trackingValue_; }
  bool IsAlarmOrFaultState(LifeSafetyState state) const;

  // These answer whether a value changed, and report nothing. A new alarm ends the silence.
  bool SetPresentValue(LifeSafetyState state);
  bool SetTrackingValue(LifeSafetyState state) { return std::exchange(trackingValue_, state) != state; }
  bool SetPresentAndTrackingValue(LifeSafetyState present, LifeSafetyState tracking);
  // True when Present_Value changed.
  bool ApplyLifeSafetyOperation(LifeSafetyOperation operation);

  // Brings the event and fault algorithms up to date, and reports Present_Value.
  void RefreshLifeSafetyReporting(const ObjectContext& context) const;

  // Only the last writer of Mode may say for whom it acted.
  bool SetValueSourceFromWrite(const BACnetValueSource& written, const BACnetValueSource& writer);
  bool WriteValueSource(uint8_t /*priority*/, const BACnetValueSource& writer,
                        const BACnetValueSource& source) override {
    return SetValueSourceFromWrite(source, writer);
  }

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) override;

 private:
  bool IsAlarmState(LifeSafetyState state) const;
  bool EndsSilence(LifeSafetyState state) const;
  SilencedState GetSilenced() const;

  PropertyResult WriteMode(const ObjectContext& context, const PropertyWrite& write);
  PropertyResult WriteTrackingValue(const ObjectContext& context, const PropertyWrite& write);
  void NotifyLifeSafetyValueChange(const ObjectContext& context) const;

  LifeSafetyState presentValue_ = LifeSafetyState::quiet;
  LifeSafetyState trackingValue_ = LifeSafetyState::quiet;
  ValueLists lists_;
  LifeSafetyMode mode_;
  std::vector<LifeSafetyMode> acceptedModes_;
  LifeSafetyOperation operationExpected_ = LifeSafetyOperation::none;
  bool audibleSilenced_ = false;
  bool visualSilenced_ = false;
  BACnetValueSource valueSource_;
  BACnetValueSource modeSource_;  // who last wrote Mode
};

}  // namespace QVRBACnetStack

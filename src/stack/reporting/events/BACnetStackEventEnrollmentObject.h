#pragma once

#include "stack/reporting/events/BACnetStackAlarmAndEventObject.h"

namespace QVRBACnetStack {

// An Event Enrollment (clause 12.12): event reporting for a property of another object. Its Event_Type is that of its
// event algorithm.
class BACnetStackEventEnrollmentObject : public BACnetStackAlarmAndEventObject, public ObjectMonitor {
 public:
  static constexpr ObjectType kObjectType = ObjectType::eventEnrollment;

  // What the last evaluation found when it read its inputs.
  struct InputFaults {
    Reliability ToReliability() const;

    bool monitoredObjectFault = false;
    bool monitoredPropertyUnreadable = false;
    bool faultReferentUnreadable = false;
  };

  explicit BACnetStackEventEnrollmentObject(const BACnetDeviceObjectPropertyReference& monitored = {})
      : reference_(monitored) {}

  const BACnetDeviceObjectPropertyReference& GetObjectPropertyReference() const { return reference_; }
  std::optional<BACnetObjectIdentifier> GetMonitoredLocalObject(uint32_t deviceInstance) const final;
  // Neither the device nor the array index is compared.
  bool ReferencesObject(BACnetObjectIdentifier object) const;
  bool ReferencesProperty(BACnetObjectIdentifier object, PropertyId property) const;
  void RenumberDevice(uint32_t oldInstance, uint32_t newInstance);

  void SetInputFaults(const InputFaults& faults) { inputFaults_ = faults; }
  // While it is set, every tick evaluates the enrollment.
  bool IsTimeDelayPending() const { return timeDelayPending_; }
  void SetTimeDelayPending(bool pending) { timeDelayPending_ = pending; }

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) override;
  void OnDeviceRenumbered(BACnetDBDevice&, uint32_t oldInstance, uint32_t newInstance) override {
    RenumberDevice(oldInstance, newInstance);
  }

 private:
  PropertyResult GetEventParametersProperty(const PropertyRead& read) const;
  PropertyResult GetFaultParametersProperty(const PropertyRead& read) const;
  PropertyResult SetEventParametersProperty(const PropertyWrite& write);
  PropertyResult SetFaultParametersProperty(const PropertyWrite& write);

  BACnetDeviceObjectPropertyReference reference_;
  InputFaults inputFaults_;
  bool timeDelayPending_ = false;
};

}  // namespace QVRBACnetStack

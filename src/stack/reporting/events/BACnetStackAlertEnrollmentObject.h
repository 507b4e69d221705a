#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/objects/ObjectState.h"
#include "stack/reporting/events/EventReportingProperties.h"

namespace QVRBACnetStack {

// An Alert Enrollment (clause 12.52). It holds the reporting properties for alerts, runs no algorithm, and is always
// NORMAL.
class BACnetStackAlertEnrollmentObject : public ObjectState {
 public:
  static constexpr ObjectType kObjectType = ObjectType::alertEnrollment;

  BACnetStackAlertEnrollmentObject() { properties_.eventEnable = kAllTransitions; }

  // The object that gave the last alert.
  void SetPresentValue(BACnetObjectIdentifier source) { presentValue_.SetValue(source); }
  uint32_t GetNotificationClass() const { return properties_.notificationClass; }
  void SetNotificationClass(uint32_t instance) { properties_.notificationClass = instance; }
  // False also forgets every transition.
  void SetEventDetectionEnable(bool enable);
  void Clear() { *this = {}; }

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) override;
  void OnObjectRenumbered(BACnetDBDevice&, BACnetObjectIdentifier from, BACnetObjectIdentifier to) override {
    properties_.FollowNotificationClass(from, to);
  }
  void OnDeviceRenumbered(BACnetDBDevice& device, uint32_t oldInstance, uint32_t newInstance) override;

 private:
  BACnetPrimitiveObjectIdentifier presentValue_;
  EventReportingProperties properties_;
};

}  // namespace QVRBACnetStack

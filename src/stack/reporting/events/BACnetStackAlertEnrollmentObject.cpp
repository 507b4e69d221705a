/*
 * Serves the reporting properties of an object that runs no algorithm: its Event_State reads as
 * normal at all times, and its present value is an object identifier. Reads and writes not handled
 * here go to the common reporting properties.
 */
#include "stack/reporting/events/BACnetStackAlertEnrollmentObject.h"

#include "stack/encoding/primitives/BACnetPrimitiveBOOL.h"

namespace QVRBACnetStack {

void BACnetStackAlertEnrollmentObject::SetEventDetectionEnable(bool enable) {
  properties_.eventDetectionEnable = enable;
  // Switching detection on again does not bring the forgotten transitions back.
  if (!enable) properties_.ForgetTransitions();
}

PropertyResult BACnetStackAlertEnrollmentObject::ReadGenerated(const ObjectContext&, const PropertyRead& read) {
  switch (read.property) {
    case PropertyId::eventState:
      return read.Answer<BACnetEventState>(EventState::normal);
    case PropertyId::presentValue:
      // Until a valid identifier has been set, the read is refused instead of giving out a
      // placeholder.
      return presentValue_.IsValid() ? read.AnswerCopyOf(presentValue_) : read.Refuse(ErrorCode::valueNotInitialized);
    default:
      return properties_.Read(read);
  }
}

PropertyResult BACnetStackAlertEnrollmentObject::WriteGenerated(const ObjectContext&, const PropertyWrite& write) {
  switch (write.property) {
    // Refused here so that the general write below does not get to see them.
    case PropertyId::ackedTransitions:
    case PropertyId::eventState:
    case PropertyId::presentValue:
    case PropertyId::eventTimeStamps:
      return write.Refuse(ErrorCode::writeAccessDenied);
    case PropertyId::eventDetectionEnable: {
      const auto* enable = write.value.GetAs<BACnetPrimitiveBOOL>();
      if (!enable) return write.Refuse(ErrorCode::invalidDataType);
      SetEventDetectionEnable(enable->GetValue());
      return PropertyResult::served;
    }
    default:
      return properties_.Write(write);
  }
}

void BACnetStackAlertEnrollmentObject::OnDeviceRenumbered(BACnetDBDevice&, uint32_t oldInstance, uint32_t newInstance) {
  // Only a reference to the renumbered device itself follows: with device 5 becoming 9, a present
  // value of device 5 turns into device 9, and one naming another object stays.
  if (presentValue_.GetValue() == BACnetObjectIdentifier(ObjectType::device, oldInstance)) {
    SetPresentValue({ObjectType::device, newInstance});
  }
}

}  // namespace QVRBACnetStack

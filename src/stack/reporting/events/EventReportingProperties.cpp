/*
 * Reads and writes the event reporting properties shared by objects with and without an algorithm.
 * A property that is not handled here gives declined, which leaves the answer to the owner. Each
 * write checks the datatype, and where needed the value, before it stores anything, so a refused
 * write changes nothing.
 */
#include "stack/reporting/events/EventReportingProperties.h"

#include "stack/encoding/primitives/Primitives.h"
#include "stack/objects/BACnetStackObjectHelpers.h"

namespace QVRBACnetStack {
namespace {

PropertyResult AnswerFlags(const PropertyRead& read, const TransitionFlags& flags) {
  using enum EventTransition;
  // The bits go out in the order of EventTransition, which Write relies on when it copies them
  // back by position.
  return read.Answer<BACnetEventTransitionBits>(flags[toOffnormal], flags[toFault], flags[toNormal]);
}

}  // namespace

PropertyResult EventReportingProperties::Read(const PropertyRead& read) const {
  switch (read.property) {
    case PropertyId::ackedTransitions:
      return AnswerFlags(read, ackedTransitions);
    case PropertyId::notificationClass:
      return read.Answer<BACnetPrimitiveUINT>(notificationClass);
    case PropertyId::eventEnable:
      return AnswerFlags(read, eventEnable);
    case PropertyId::notifyType:
      return read.Answer<BACnetNotifyType>(notifyType);
    case PropertyId::eventTimeStamps:
      return BACnetStackObjectHelpers::GetArrayProperty(read, eventTimeStamps);
    case PropertyId::eventDetectionEnable:
      return read.Answer<BACnetPrimitiveBOOL>(eventDetectionEnable);
    default:
      return PropertyResult::declined;
  }
}

PropertyResult EventReportingProperties::Write(const PropertyWrite& write) {
  switch (write.property) {
    case PropertyId::notificationClass: {
      const auto* number = write.value.GetAs<BACnetPrimitiveUINT>();
      if (!number) return write.Refuse(ErrorCode::invalidDataType);
      notificationClass = number->GetValue();
      return PropertyResult::served;
    }
    case PropertyId::eventEnable: {
      const auto* bits = write.value.GetAs<BACnetPrimitiveBitSTRING>();
      // The count must be exactly three, which also keeps the copy below within the array. Bits 1,
      // 0, 1 enable toOffnormal and toNormal and disable toFault.
      if (!bits || bits->GetBitCount() != eventEnable.size()) return write.Refuse(ErrorCode::invalidDataType);
      std::ranges::copy(bits->GetValue(), eventEnable.begin());
      return PropertyResult::served;
    }
    case PropertyId::notifyType: {
      const auto* type = write.value.GetAs<BACnetPrimitiveENUM>();
      if (!type) return write.Refuse(ErrorCode::invalidDataType);
      // Compared by number, so event is the highest value accepted.
      if (NotifyType{type->GetValue()} > NotifyType::event) return write.Refuse(ErrorCode::valueOutOfRange);
      notifyType = NotifyType{type->GetValue()};
      return PropertyResult::served;
    }
    default:
      return PropertyResult::declined;
  }
}

void EventReportingProperties::ForgetTransitions() {
  // All acknowledged means that no transition is waiting for an acknowledgment.
  ackedTransitions = kAllTransitions;
  BACnetDateTime never;
  never.SetUnspecified();
  eventTimeStamps.fill({never.GetDate(), never.GetTime()});
}

void EventReportingProperties::FollowNotificationClass(BACnetObjectIdentifier from, BACnetObjectIdentifier to) {
  // The type is compared too, because instances repeat across object types. With notificationClass
  // 5, renumbering Notification Class 5 to 9 stores 9, while renumbering an Analog Input 5 changes
  // nothing.
  if (from.GetObjectType() == ObjectType::notificationClass && from.GetInstance() == notificationClass) {
    notificationClass = to.GetInstance();
  }
}

}  // namespace QVRBACnetStack

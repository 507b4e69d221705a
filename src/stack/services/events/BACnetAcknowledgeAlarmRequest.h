#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/enums/EventEnums.h"
#include "stack/services/BACnetConfirmedServiceRequest.h"
#include "stack/types/time/BACnetTimeStamp.h"

namespace QVRBACnetStack {

// An operator has seen a transition of an object's event state (clause 13.5).
class BACnetAcknowledgeAlarmRequest final
    : public ConfirmedRequest<BACnetAcknowledgeAlarmRequest, ConfirmedService::acknowledgeAlarm> {
 public:
  static const Schema kSchema;

  uint32_t GetAcknowledgingProcessIdentifier() const { return acknowledgingProcessIdentifier_.GetValue(); }
  BACnetObjectIdentifier GetEventObjectIdentifier() const { return eventObjectIdentifier_.GetValue(); }
  EventState GetEventStateAcknowledged() const { return eventStateAcknowledged_.Get(); }
  // That of the transition.
  const BACnetTimeStamp& GetTimestamp() const { return timestamp_; }
  // Empty when it came in a reserved character set.
  const BACnetPrimitiveCharSTRING& GetAcknowledgmentSource() const { return acknowledgmentSource_; }
  const BACnetTimeStamp& GetTimeOfAcknowledgment() const { return timeOfAcknowledgment_; }

  // Goes by the members alone.
  bool IsValid() const override;

 private:
  bool ReadSource(FieldReader& reader);

  BACnetPrimitiveUINT acknowledgingProcessIdentifier_;
  BACnetPrimitiveObjectIdentifier eventObjectIdentifier_;
  BACnetEventState eventStateAcknowledged_;
  BACnetTimeStamp timestamp_;
  BACnetPrimitiveCharSTRING acknowledgmentSource_;
  BACnetTimeStamp timeOfAcknowledgment_;
};

}  // namespace QVRBACnetStack

#pragma once

#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/enums/SecurityEnums.h"
#include "stack/types/BACnetError.h"
#include "stack/types/addressing/BACnetRecipient.h"
#include "stack/types/properties/BACnetPropertyReference.h"
#include "stack/types/time/BACnetTimeStamp.h"

namespace QVRBACnetStack {

// Who did what to which object and property, when, and with which result. It only ever stands inside an audit log
// record, and so has no datatype code.
class BACnetAuditNotification : public Constructed<BACnetAuditNotification> {
 public:
  static const Schema kSchema;

  BACnetAuditNotification() = default;
  // Comments, a recipient or values that memory cannot hold leave the copy reset and invalid.
  BACnetAuditNotification(const BACnetAuditNotification& other) : Constructed() { *this = other; }
  BACnetAuditNotification& operator=(const BACnetAuditNotification& other);
  BACnetAuditNotification(BACnetAuditNotification&&) = default;
  BACnetAuditNotification& operator=(BACnetAuditNotification&&) = default;

 private:
  BACnetTimeStamp sourceTimestamp_;
  BACnetTimeStamp targetTimestamp_;
  BACnetRecipient sourceDevice_;
  BACnetPrimitiveObjectIdentifier sourceObject_;
  BACnetAuditOperation operation_;
  BACnetPrimitiveCharSTRING sourceComment_;
  BACnetPrimitiveCharSTRING targetComment_;
  BACnetPrimitiveUINT invokeId_;
  BACnetPrimitiveUINT sourceUserId_;
  BACnetPrimitiveUINT sourceUserRole_;
  BACnetRecipient targetDevice_;
  BACnetPrimitiveObjectIdentifier targetObject_;
  BACnetPropertyReference targetProperty_;
  BACnetPrimitiveUINT targetPriority_;
  BACnetAbstractSyntaxType targetValue_;
  BACnetAbstractSyntaxType currentValue_;
  BACnetError result_;
};

}  // namespace QVRBACnetStack

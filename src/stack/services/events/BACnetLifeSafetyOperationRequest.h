#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/enums/LifeSafetyEnums.h"
#include "stack/services/BACnetConfirmedServiceRequest.h"

namespace QVRBACnetStack {

// Silences, unsilences or resets one life safety object, or all of them (clause 13.13).
class BACnetLifeSafetyOperationRequest final
    : public ConfirmedRequest<BACnetLifeSafetyOperationRequest, ConfirmedService::lifeSafetyOperation> {
 public:
  static const Schema kSchema;

  uint32_t GetRequestingProcessIdentifier() const { return requestingProcessIdentifier_.GetValue(); }
  // Empty when it came in a reserved character set.
  const BACnetPrimitiveCharSTRING& GetRequestingSource() const { return requestingSource_; }
  // Any number up to 65535, the reserved ones too.
  LifeSafetyOperation GetRequest() const { return request_.Get(); }
  bool HasObjectIdentifier() const { return objectIdentifier_.IsValid(); }
  ObjectType GetObjectType() const { return objectIdentifier_.GetObjectType(); }
  uint32_t GetObjectInstance() const { return objectIdentifier_.GetInstance(); }

 private:
  bool ReadSource(FieldReader& reader);
  bool ReadObject(FieldReader& reader);

  BACnetPrimitiveUINT requestingProcessIdentifier_;
  BACnetPrimitiveCharSTRING requestingSource_;
  BACnetLifeSafetyOperation request_;
  BACnetPrimitiveObjectIdentifier objectIdentifier_;
};

}  // namespace QVRBACnetStack

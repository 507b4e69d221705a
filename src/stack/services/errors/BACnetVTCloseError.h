#pragma once

#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/services/errors/BACnetErrorBase.h"

namespace QVRBACnetStack {

// The error of VT-Close, with the sessions that could not be closed. It is only ever received.
class BACnetVTCloseError final : public ServiceError<BACnetVTCloseError, ConfirmedService::vtClose> {
 public:
  static const Schema kSchema;

  const BACnetSequenceOf<BACnetPrimitiveUINT>& GetListOfVtSessionIdentifiers() const { return sessions_; }

 private:
  bool ReadSessions(FieldReader& reader);
  bool WriteSessions(FieldWriter& writer) const;

  BACnetSequenceOf<BACnetPrimitiveUINT> sessions_;
};

}  // namespace QVRBACnetStack

/*
 * Holds the inherited error class and code together with a vendor id, a service number and
 * optional parameters. The setter fills all but the parameters, which arrive through decoding.
 */
#pragma once

#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/services/errors/BACnetErrorBase.h"

namespace QVRBACnetStack {

// The error of ConfirmedPrivateTransfer, which names the vendor's service.
class BACnetConfirmedPrivateTransferError final
    : public ServiceError<BACnetConfirmedPrivateTransferError, ConfirmedService::confirmedPrivateTransfer> {
 public:
  static const Schema kSchema;

  BACnetConfirmedPrivateTransferError() = default;
  // The setter's result is dropped here; a caller who needs it can call the setter on a
  // default-constructed error.
  BACnetConfirmedPrivateTransferError(ErrorClass errorClass, ErrorCode code, uint16_t vendorId,
                                      uint32_t serviceNumber) {
    SetConfirmedPrivateTransferError(errorClass, code, vendorId, serviceNumber);
  }

  bool SetConfirmedPrivateTransferError(ErrorClass errorClass, ErrorCode code, uint16_t vendorId,
                                        uint32_t serviceNumber);
  // The cast loses nothing: the setter takes 16 bits and the schema caps the field at 65535.
  uint16_t GetVendorId() const { return static_cast<uint16_t>(vendorId_.GetValue()); }
  uint32_t GetServiceNumber() const { return serviceNumber_.GetValue(); }
  // Null when absent.
  const BACnetAbstractSyntaxType* GetErrorParameters() const {
    return errorParameters_.IsValid() ? &errorParameters_ : nullptr;
  }

 private:
  bool ReadErrorParameters(FieldReader& reader);
  bool WriteErrorParameters(FieldWriter& writer) const;

  BACnetPrimitiveUINT vendorId_;
  BACnetPrimitiveUINT serviceNumber_;
  // Its validity doubles as the presence flag for the getter and the writer.
  BACnetAbstractSyntaxType errorParameters_;
};

}  // namespace QVRBACnetStack

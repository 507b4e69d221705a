#pragma once

#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/services/BACnetConfirmedServiceACK.h"
#include "stack/services/BACnetConfirmedServiceRequest.h"
#include "stack/services/BACnetUnconfirmedServiceRequest.h"

namespace QVRBACnetStack {

// The body of the three messages of a vendor's own service (clauses 16.2 and 16.3).
class BACnetPrivateTransfer {
 public:
  // Neither changes the validity of the message.
  bool SetVendorId(uint16_t vendorId) { return vendorId_.SetValue(vendorId); }
  bool SetServiceNumber(uint32_t serviceNumber) { return serviceNumber_.SetValue(serviceNumber); }

  uint16_t GetVendorId() const { return static_cast<uint16_t>(vendorId_.GetValue()); }
  uint32_t GetServiceNumber() const { return serviceNumber_.GetValue(); }
  // A request's service parameters, or the acknowledgement's result block. Invalid when absent.
  const BACnetAbstractSyntaxType& GetBlock() const { return block_; }

 protected:
  // The rows that the three schemas share.
  struct Rows;

 private:
  bool ReadBlock(FieldReader& reader);

  BACnetPrimitiveUINT vendorId_;
  BACnetPrimitiveUINT serviceNumber_;
  BACnetAbstractSyntaxType block_;
};

class BACnetUnconfirmedPrivateTransferRequest final
    : public UnconfirmedRequest<BACnetUnconfirmedPrivateTransferRequest,
                                UnconfirmedService::unconfirmedPrivateTransfer>,
      public BACnetPrivateTransfer {
 public:
  static const Schema kSchema;
};

class BACnetConfirmedPrivateTransferRequest final
    : public ConfirmedRequest<BACnetConfirmedPrivateTransferRequest, ConfirmedService::confirmedPrivateTransfer>,
      public BACnetPrivateTransfer {
 public:
  static const Schema kSchema;
};

class BACnetConfirmedPrivateTransferACK final
    : public ServiceAck<BACnetConfirmedPrivateTransferACK, ConfirmedService::confirmedPrivateTransfer>,
      public BACnetPrivateTransfer {
 public:
  static const Schema kSchema;
};

}  // namespace QVRBACnetStack

/*
 * Holds the fields of a text message in one plain class, which both requests inherit beside the
 * base of their service, so that each is a message of its own service with the same getters. The
 * class has no setters: decoding fills the fields through the schemas, and callers read them
 * afterwards.
 */
#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/enums/DeviceEnums.h"
#include "stack/services/BACnetConfirmedServiceRequest.h"
#include "stack/services/BACnetUnconfirmedServiceRequest.h"
#include "stack/types/BACnetMessageClass.h"

namespace QVRBACnetStack {

// A short text from another device: the body of both text message services (clauses 16.5 and 16.6).
class BACnetTextMessage {
 public:
  // The instance alone identifies the source, since the schema accepts no object type but Device.
  uint32_t GetSourceDeviceInstance() const { return sourceDevice_.GetInstance(); }
  // Invalid when absent.
  const BACnetMessageClass& GetMessageClass() const { return messageClass_; }
  MessagePriority GetMessagePriority() const { return messagePriority_.Get(); }
  const BACnetPrimitiveCharSTRING& GetMessage() const { return message_; }

 protected:
  // Protected, so that both requests can embed it in their own schemas.
  static const Schema kBody;

 private:
  BACnetPrimitiveObjectIdentifier sourceDevice_;
  BACnetMessageClass messageClass_;
  BACnetMessagePriority messagePriority_;
  BACnetPrimitiveCharSTRING message_;
};

class BACnetUnconfirmedTextMessageRequest final
    : public UnconfirmedRequest<BACnetUnconfirmedTextMessageRequest, UnconfirmedService::unconfirmedTextMessage>,
      public BACnetTextMessage {
 public:
  static const Schema kSchema;
};

class BACnetConfirmedTextMessageRequest final
    : public ConfirmedRequest<BACnetConfirmedTextMessageRequest, ConfirmedService::confirmedTextMessage>,
      public BACnetTextMessage {
 public:
  static const Schema kSchema;
};

}  // namespace QVRBACnetStack

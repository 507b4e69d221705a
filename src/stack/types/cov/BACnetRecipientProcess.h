#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveUINT.h"
#include "stack/types/addressing/BACnetRecipient.h"

namespace QVRBACnetStack {

// A subscriber: a recipient, and the process within it that asked.
class BACnetRecipientProcess : public Constructed<BACnetRecipientProcess> {
 public:
  static const Schema kSchema;

  BACnetRecipientProcess() = default;
  // A recipient that memory cannot hold leaves the copy reset and invalid.
  BACnetRecipientProcess(const BACnetRecipientProcess& other) : Constructed() { *this = other; }
  BACnetRecipientProcess& operator=(const BACnetRecipientProcess& other);
  BACnetRecipientProcess(BACnetRecipientProcess&&) = default;
  BACnetRecipientProcess& operator=(BACnetRecipientProcess&&) = default;
  BACnetRecipientProcess(uint32_t processIdentifier, const BACnetRecipient& recipient);

  const BACnetRecipient& GetRecipient() const { return recipient_; }
  uint32_t GetProcessIdentifier() const { return processIdentifier_.GetValue(); }

 private:
  BACnetRecipient recipient_;
  BACnetPrimitiveUINT processIdentifier_;
};

}  // namespace QVRBACnetStack

#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/types/addressing/BACnetAddress.h"

namespace QVRBACnetStack {

// Who receives a notification: a device, wherever it is, or an address.
class BACnetRecipient : public Constructed<BACnetRecipient> {
 public:
  static const Schema kSchema;

  BACnetRecipient() = default;
  // An address that memory cannot hold leaves the copy reset and invalid.
  BACnetRecipient(const BACnetRecipient& other) : Constructed() { *this = other; }
  BACnetRecipient& operator=(const BACnetRecipient& other);
  BACnetRecipient(BACnetRecipient&&) = default;
  BACnetRecipient& operator=(BACnetRecipient&&) = default;
  explicit BACnetRecipient(const BACnetAddress& address);
  explicit BACnetRecipient(BACnetObjectIdentifier device) { SetDevice(BACnetPrimitiveObjectIdentifier(device)); }

  // An invalid argument changes nothing. The identifier may be of any object type.
  bool SetDevice(const BACnetPrimitiveObjectIdentifier& device);
  bool SetAddress(const BACnetAddress& address);

  bool IsDevice() const { return device_.IsValid(); }
  bool IsAddress() const { return address_.IsValid(); }
  BACnetObjectIdentifier GetDevice() const { return device_.GetValue(); }
  const BACnetAddress& GetAddress() const { return address_; }

  bool GetElements(RenderElementList& elements) const override;

 private:
  BACnetPrimitiveObjectIdentifier device_;
  BACnetAddress address_;
};

}  // namespace QVRBACnetStack

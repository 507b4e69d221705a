#pragma once

#include "stack/encoding/primitives/BACnetPrimitiveNULL.h"
#include "stack/types/addressing/BACnetAddress.h"
#include "stack/types/references/BACnetDeviceObjectReference.h"

namespace QVRBACnetStack {

// Who commanded a value (clause 19.5): nobody, an object, or the device at an address.
class BACnetValueSource : public Constructed<BACnetValueSource> {
 public:
  static const Schema kSchema;

  BACnetValueSource() = default;
  // An address that memory cannot hold leaves the copy reset and invalid.
  BACnetValueSource(const BACnetValueSource& other) : Constructed() { *this = other; }
  BACnetValueSource& operator=(const BACnetValueSource& other);
  BACnetValueSource(BACnetValueSource&&) = default;
  BACnetValueSource& operator=(BACnetValueSource&&) = default;

  bool SetNone();
  // An invalid argument changes nothing.
  bool SetObject(BACnetDeviceObjectReference object);
  bool SetAddress(BACnetAddress address);

  bool IsNone() const { return none_.has_value(); }
  bool IsObject() const { return object_.IsValid(); }
  bool IsAddress() const { return address_.IsValid(); }
  const BACnetDeviceObjectReference& GetObject() const { return object_; }
  const BACnetAddress& GetAddress() const { return address_; }

 private:
  std::optional<BACnetPrimitiveNULL> none_;
  BACnetDeviceObjectReference object_;
  BACnetAddress address_;
};

}  // namespace QVRBACnetStack

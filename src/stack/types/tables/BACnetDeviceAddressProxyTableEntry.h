#pragma once

#include "stack/encoding/codec/Owned.h"
#include "stack/types/addressing/BACnetAddress.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {

class BACnetIAmRequest;

// One row of a Device_Address_Proxy_Table: a device's address, the last I-Am that it sent, and when that arrived.
class BACnetDeviceAddressProxyTableEntry : public Constructed<BACnetDeviceAddressProxyTableEntry> {
 public:
  static const Schema kSchema;

  BACnetDeviceAddressProxyTableEntry() = default;
  // An address or an I-Am that memory cannot hold leaves the copy reset and invalid.
  BACnetDeviceAddressProxyTableEntry(const BACnetDeviceAddressProxyTableEntry& other) : Constructed() { *this = other; }
  BACnetDeviceAddressProxyTableEntry& operator=(const BACnetDeviceAddressProxyTableEntry& other);
  BACnetDeviceAddressProxyTableEntry(BACnetDeviceAddressProxyTableEntry&&) = default;
  BACnetDeviceAddressProxyTableEntry& operator=(BACnetDeviceAddressProxyTableEntry&&) = default;

  // None of these changes the entry's validity: call UpdateValid after all three.
  bool SetAddress(const BACnetAddress& address);
  bool SetIAm(const BACnetIAmRequest& iAm);
  bool SetLastIAmTime(const BACnetDateTime& time);
  bool UpdateValid() { return Revalidate(); }

  const BACnetAddress& GetAddress() const { return address_; }
  // Null until it is set; never in a valid entry.
  const BACnetIAmRequest* GetIAm() const;
  const BACnetDateTime& GetLastIAmTime() const { return lastIAmTime_; }

 private:
  BACnetAddress address_;
  // On the heap, so that this header needs nothing of the services above it.
  Owned<BACnetIAmRequest> iAm_;
  BACnetDateTime lastIAmTime_;
};

}  // namespace QVRBACnetStack

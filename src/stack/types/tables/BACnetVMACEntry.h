#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/primitives/BACnetPrimitiveOctSTRING.h"

namespace QVRBACnetStack {

// One row of a Virtual_MAC_Address_Table: a virtual MAC address and the native one behind it.
class BACnetVMACEntry : public Constructed<BACnetVMACEntry> {
 public:
  static const Schema kSchema;
  static constexpr size_t kMaxVirtualMacAddressLength = 6;

  BACnetVMACEntry() = default;
  // Addresses that memory cannot hold leave the copy reset and invalid.
  BACnetVMACEntry(const BACnetVMACEntry& other) : Constructed() { *this = other; }
  BACnetVMACEntry& operator=(const BACnetVMACEntry& other);
  BACnetVMACEntry(BACnetVMACEntry&&) = default;
  BACnetVMACEntry& operator=(BACnetVMACEntry&&) = default;

  // Neither makes the entry valid: call MarkValid after both.
  bool SetVirtualMacAddress(Octets address);
  bool SetNativeMacAddress(Octets address) { return nativeMacAddress_.SetValue(address); }

  Octets GetVirtualMacAddress() const { return virtualMacAddress_.GetValue(); }
  Octets GetNativeMacAddress() const { return nativeMacAddress_.GetValue(); }

 private:
  BACnetPrimitiveOctSTRING virtualMacAddress_;
  BACnetPrimitiveOctSTRING nativeMacAddress_;
};

}  // namespace QVRBACnetStack

#pragma once

#include <optional>

#include "stack/application/ServiceContext.h"
#include "stack/encoding/BACnetObjectIdentifier.h"
#include "stack/encoding/PropertyId.h"
#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/services/discovery/BACnetIAmRequest.h"

namespace QVRBACnetStack {

// What a device says of itself. All of it is read as a peer would read it, so that the host may supply it.

// The three values that tell a device without an instance from all others (clause 16.11).
struct DeviceIdentity {
  uint32_t vendorId = 0;
  BACnetPrimitiveCharSTRING modelName;
  BACnetPrimitiveCharSTRING serialNumber;
};
std::optional<DeviceIdentity> ReadOwnIdentity(const ServiceContext& context);

// What an I-Am carries beside the instance.
struct IAmValues {
  BACnetIAmRequest ForInstance(uint32_t device) const {
    return {device, maxApduLengthAccepted, segmentation, vendorId};
  }

  uint32_t maxApduLengthAccepted = 0;
  Segmentation segmentation{};
  uint32_t vendorId = 0;
};
std::optional<IAmValues> ReadIAmValues(const ServiceContext& context, const LogSite& site = {});

// The log lines for a property that cannot be read, and for one whose value is of another datatype.
struct ReadFaults {
  const char* unreadable;
  const char* otherDatatype;
};
std::optional<BACnetPrimitiveCharSTRING> ReadText(const ServiceContext& context, BACnetObjectIdentifier object,
                                                  PropertyId property, const ReadFaults& faults,
                                                  const LogSite& site = {});

inline uint8_t CharacterSetOctetOf(const BACnetPrimitiveCharSTRING& text) {
  return static_cast<uint8_t>(text.GetEncoding());
}

}  // namespace QVRBACnetStack

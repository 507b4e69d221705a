// What an enabled property reads as when nobody holds a value for it. Each operation appends to `value`; false, and no
// error, means that there is no default either.

#pragma once

#include "stack/encoding/BACnetObjectIdentifier.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"

namespace QVRBACnetStack {

class BACnetDBDevice;

bool GetDefaultPropertyValue(BACnetDBDevice& device, BACnetObjectIdentifier object, PropertyId property,
                             Datatype datatype, BACnetAbstractSyntaxType& value);
bool GetDefaultDeviceProperty(BACnetDBDevice& device, PropertyId property, BACnetAbstractSyntaxType& value);
bool GetDefaultDatatypeValue(Datatype datatype, BACnetAbstractSyntaxType& value);

// A time stamp of the date-time choice with every field unspecified; null when memory runs out.
std::unique_ptr<BACnetObjectBase> MakeUnspecifiedTimeStamp();

}  // namespace QVRBACnetStack

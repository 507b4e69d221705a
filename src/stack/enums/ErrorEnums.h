// The encodable values of the two halves of an Error.

#pragma once

#include "stack/encoding/ErrorCodes.h"
#include "stack/enums/BACnetEnumeration.h"

namespace QVRBACnetStack {

using BACnetErrorClass = BACnetEnumeration<ErrorClass>;
using BACnetErrorCode = BACnetEnumeration<ErrorCode>;

}  // namespace QVRBACnetStack

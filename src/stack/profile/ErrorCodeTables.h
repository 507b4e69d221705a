// The two tables on which every Error PDU of the stack rests.

#pragma once

#include "stack/encoding/ErrorCodes.h"

namespace QVRBACnetStack {

// The class that clause 18 lists a code under; property for every code that belongs to no other.
ErrorClass GetErrorClassForErrorCode(ErrorCode code);

// False for the codes that mirror an abort or reject reason, and for one beyond 16 bits. True for `success`, which a
// caller that takes the code from the host must rule out itself.
bool IsErrorCodeForErrorPDU(ErrorCode code);

}  // namespace QVRBACnetStack

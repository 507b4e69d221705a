// The bridge between the stack's values and the host's property callbacks.

#pragma once

#include "stack/host/HostValues.h"
#include "stack/objects/ObjectContext.h"
#include "stack/objects/PropertyAccess.h"

namespace QVRBACnetStack {

class BACnetLightingCommand;

// Why the host gave no value. With neither flag raised it was not asked, or its answer was dropped.
struct HostRefusal {
  bool refused = false;     // a callback answered no, or with a value out of range
  bool listFailed = false;  // a callback that gives a list element by element broke off
  ErrorCode code = ErrorCode::success;
};

// Records the code that a refusing callback left: abort-other as that abort, a code that may travel in an Error PDU
// with its class. False, with nothing recorded, for `success` and every other code.
bool RecordHostErrorCode(BACnetStackErrorContainer& error, ErrorCode code);
// The same, with a property error for a code that says nothing.
Failed SetErrorFromHostErrorCode(BACnetStackErrorContainer& error, ErrorCode code,
                                 ErrorCode fallback = ErrorCode::writeAccessDenied);

// Reading. True when the host's value was appended.

bool GetValueUsingCallbacks(const ObjectContext& context, PropertyId property, std::optional<uint32_t> arrayIndex,
                            const BACnetPropertyProfile& profile, BACnetAbstractSyntaxType& value,
                            HostRefusal& refusal);

// Writing. True when the host took the value. `code` arrives holding `success`, and still does after a false answer
// when there is no callback or the host named no reason.

// One write as the host is told of it.
struct HostWrite {
  const BACnetStackCallbacks& callbacks;
  PropertyAddress address;
  uint8_t priority = 0;
};

bool SetValueUsingCallbacks(const HostWrite& write, const BACnetPropertyProfile& profile,
                            const BACnetAbstractSyntaxType& value, ErrorCode& code);
// A whole array, element by element, after a change of its size where the property allows one.
bool SetPrimitiveArrayUsingCallbacks(const HostWrite& write, Datatype elementDatatype,
                                     const BACnetAbstractSyntaxType& value, ErrorCode& code);
// One value through the callback for `datatype`: NULL to Time, a date-time or a lighting command.
bool UseCallbackSetProperty(const HostWrite& write, Datatype datatype, const BACnetObjectBase* value, ErrorCode& code);
HostLightingCommand ToHostLightingCommand(const BACnetLightingCommand& command);

// A CHOICE of NULL and one other type.
bool IsOptionalDatatype(Datatype datatype);
// The arrays whose size is changed by writing index 0.
bool IsResizableArrayProperty(BACnetObjectIdentifier object, PropertyId property);
// Neither a whole array nor its size.
bool IsSingleValueAccess(const BACnetPropertyProfile& profile, std::optional<uint32_t> arrayIndex);

}  // namespace QVRBACnetStack

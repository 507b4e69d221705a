#include "stack/logic/HostProperties.h"

#include "stack/profile/BACnetPropertyProfile.h"
#include "stack/profile/ErrorCodeTables.h"

namespace QVRBACnetStack {

bool RecordHostErrorCode(BACnetStackErrorContainer& error, ErrorCode code) {
  if (code == ErrorCode::abortOther) {
    error.SetAbort(AbortReason::other);
    return true;
  }
  if (code == ErrorCode::success || !IsErrorCodeForErrorPDU(code)) return false;
  error.SetError(GetErrorClassForErrorCode(code), code);
  return true;
}

Failed SetErrorFromHostErrorCode(BACnetStackErrorContainer& error, ErrorCode code, ErrorCode fallback) {
  if (RecordHostErrorCode(error, code)) return {};
  return Error(error, ErrorClass::property, fallback);
}

bool IsOptionalDatatype(Datatype datatype) {
  using enum Datatype;
  return datatype == optionalUnsigned || datatype == optionalBinaryPV || datatype == optionalCharacterString ||
         (datatype >= optionalReal && datatype <= optionalPriorityFilter) ||
         (datatype >= optionalAny && datatype <= optionalDateTimePattern);
}

bool IsResizableArrayProperty(BACnetObjectIdentifier object, PropertyId property) {
  switch (property) {
    case PropertyId::actionText:
    case PropertyId::stateText:
    case PropertyId::subordinateAnnotations:
    case PropertyId::subordinateList:
    case PropertyId::groupMemberNames:
      return true;
    case PropertyId::controlGroups:
      return object.GetObjectType() == ObjectType::channel;
    case PropertyId::groupMembers:
      return object.GetObjectType() == ObjectType::globalGroup;
    default:
      return false;
  }
}

bool IsSingleValueAccess(const BACnetPropertyProfile& profile, std::optional<uint32_t> arrayIndex) {
  return !profile.IsArray() || arrayIndex.value_or(0) != 0;
}

}  // namespace QVRBACnetStack

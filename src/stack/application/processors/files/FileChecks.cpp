#include "stack/application/processors/files/FileChecks.h"

#include "stack/database/BACnetDBDevice.h"
#include "stack/enums/ObjectEnums.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/profile/ErrorCodeTables.h"

namespace QVRBACnetStack {

bool CheckFileExists(const ServiceContext& context, BACnetObjectIdentifier file, const LogSite& site) {
  if (file.GetObjectType() != ObjectType::file) {
    return Error({context.error, site}, ErrorClass::services, ErrorCode::inconsistentObjectType,
                 "A non-file Object Identifier was provided");
  }
  if (context.device.ObjectExists(file)) return true;
  return Error({context.error, site}, ErrorClass::object, ErrorCode::unknownObject,
               "File Object with instance=[%u] does not exist", file.GetInstance());
}

bool CheckFileAccessMethod(const ServiceContext& context, BACnetObjectIdentifier file, FileAccess requested,
                           const LogSite& site) {
  uint32_t method = 0;
  if (!BACnetBusinessLogic::GetPropertyEnum(context.callbacks, context.device, file, PropertyId::fileAccessMethod,
                                            method)) {
    return Abort({context.error, site}, AbortReason::other,
                 "Failed to get the fileAccessMethod of file object with instance=[%u]", file.GetInstance());
  }
  const auto needed = requested == FileAccess::stream ? FileAccessMethod::streamAccess : FileAccessMethod::recordAccess;
  if (FileAccessMethod{method} == needed) return true;
  return Error({context.error, site}, ErrorClass::services, ErrorCode::invalidFileAccessMethod,
               "Incorrect FileAccessMethod for file object instance=[%u]", file.GetInstance());
}

Failed RecordFileError(BACnetStackErrorContainer& error, ErrorCode code) {
  const bool saysNothing = code == ErrorCode::success || code == ErrorCode::other || !IsErrorCodeForErrorPDU(code);
  if (saysNothing) code = ErrorCode::fileAccessDenied;
  return Error(error, GetErrorClassForErrorCode(code), code);
}

}  // namespace QVRBACnetStack

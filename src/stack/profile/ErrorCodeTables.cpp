/*
 * Sorts BACnet error codes for Error PDUs by two independent, stateless lookups. One finds a
 * code's class by searching five constant arrays in turn and falls back to the property class when
 * none holds it. The other refuses codes by comparing their numbers with fixed ranges, without
 * using the arrays. A code can therefore have a class and still be refused for an Error PDU.
 */
#include "stack/profile/ErrorCodeTables.h"

#include <algorithm>
#include <array>

namespace QVRBACnetStack {
namespace {

using enum ErrorCode;

// clang-format off
constexpr std::array kDeviceCodes{
    configurationInProgress, deviceBusy, operationalProblem, inconsistentConfiguration, internalError, notConfigured,
};
constexpr std::array kObjectCodes{
    dynamicCreationNotSupported, noObjectsOfSpecifiedType, objectDeletionNotPermitted, objectIdentifierAlreadyExists,
    unknownObject, unsupportedObjectType, noAlarmConfigured, logBufferFull, busy, fileFull, invalidOperationInThisState,
    referencedPortInError,
};
constexpr std::array kResourcesCodes{
    noSpaceForObject, noSpaceToAddListElement, noSpaceToWriteProperty, outOfMemory,
};
// `success` sits here, so it yields the security class and not the property fallback.
constexpr std::array kSecurityCodes{
    passwordFailure, success, accessDenied, badDestinationAddress, badDestinationDeviceId, badSignature,
    badSourceAddress, duplicateMessage, encryptionNotConfigured, encryptionRequired, malformedMessage,
    securityNotConfigured, sourceSecurityRequired, unknownAuthenticationType, certificateExpired, certificateInvalid,
    certificateMalformed, certificateRevoked, unknownCertificateKey, adjustScopeRequired, authScopeRequired,
    bindScopeRequired, configScopeRequired, controlScopeRequired, extendedScopeRequired, incorrectClient,
    installScopeRequired, insufficientScope, revokedToken, overrideScopeRequired, viewScopeRequired, incorrectAudience,
    incorrectClientOrigin, incorrectIssuer, invalidToken,
};
constexpr std::array kServicesCodes{
    fileAccessDenied, inconsistentParameters, invalidFileAccessMethod, invalidFileStartPosition,
    invalidParameterDataType, invalidTimestamp, missingRequiredParameter, propertyIsNotAList, serviceRequestDenied,
    covSubscriptionFailed, invalidConfigurationData, invalidEventState, unknownSubscription, parameterOutOfRange,
    listElementNotFound, communicationDisabled, inconsistentObjectType, noDefaultScope, noPolicy, unknownAudience,
    unknownClient, unknownScope,
};
// clang-format on

}  // namespace

// A code missing from every array silently becomes a property error, so a new code of another
// class must be added to its array.
ErrorClass GetErrorClassForErrorCode(ErrorCode code) {
  const auto isAmong = [code](const auto& codes) { return std::ranges::find(codes, code) != codes.end(); };
  if (isAmong(kDeviceCodes)) return ErrorClass::device;
  if (isAmong(kObjectCodes)) return ErrorClass::object;
  if (isAmong(kResourcesCodes)) return ErrorClass::resources;
  if (isAmong(kSecurityCodes)) return ErrorClass::security;
  if (isAmong(kServicesCodes)) return ErrorClass::services;
  return ErrorClass::property;
}

bool IsErrorCodeForErrorPDU(ErrorCode code) {
  // Both ends are included, and the test is numeric: any code numbered between two bounds matches,
  // whether or not it is named here.
  const auto isWithin = [code](ErrorCode first, ErrorCode last) { return code >= first && code <= last; };
  // The abort codes form three separate runs of numbers, so one range would also catch unrelated
  // codes between them.
  const bool mirrorsAbort = isWithin(abortBufferOverflow, abortOther) ||
                            isWithin(abortApduTooLong, abortWindowSizeOutOfRange) ||
                            isWithin(abortInsufficientSecurity, abortSecurityError);
  const bool mirrorsReject = isWithin(rejectBufferOverflow, rejectOther);
  // 65535 still passes and 65536 does not.
  return !mirrorsAbort && !mirrorsReject && code <= ErrorCode{UINT16_MAX};
}

}  // namespace QVRBACnetStack

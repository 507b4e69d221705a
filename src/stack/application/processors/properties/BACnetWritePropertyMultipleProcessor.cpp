/*
 * Executes WritePropertyMultiple, taking the writes one by one in the order of the request and
 * ending at the first failure. Each value is checked for the faults that decoding marked, then
 * goes through the same peer write as WriteProperty. Whether an earlier write has succeeded
 * decides the form of the failure answer: a plain Reject or Abort is possible only while nothing
 * has been changed. When all writes succeed, the answer is a simple acknowledgement.
 */
#include "stack/application/processors/properties/BACnetWritePropertyMultipleProcessor.h"

#include "stack/apdu/Pdus.h"
#include "stack/application/processors/BackupDeadline.h"
#include "stack/application/processors/properties/BACnetWritePropertyProcessor.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/services/errors/BACnetWritePropertyMultipleError.h"

namespace QVRBACnetStack {
namespace {

using Here = InProcessOf<BACnetWritePropertyMultipleProcessor>;

constexpr ConfirmedService kService = ConfirmedService::writePropertyMultiple;

}  // namespace

// The faults that decoding only marks, so that the answer can name the write which has them.
static bool CheckDecodeMarks(const BACnetPropertyValue& value, BACnetStackErrorContainer& error) {
  // The first mark that applies decides the error, so the two specific faults are tested ahead of
  // the general one.
  if (value.HasUnsupportedCharacterSet()) {
    return Error({error, Here()}, ErrorClass::property, ErrorCode::characterSetNotSupported,
                 "propertyValue holds a character string in a character set that is not supported");
  }
  if (value.IsValueOutOfRange()) {
    return Error({error, Here()}, ErrorClass::property, ErrorCode::valueOutOfRange,
                 "propertyValue holds a value outside its range");
  }
  // The test for a missing value also protects the caller, which dereferences the value once this
  // check has passed.
  if (!value.IsValid() || !value.GetValue()) {
    return Error({error, Here()}, ErrorClass::services, ErrorCode::parameterOutOfRange,
                 "propertyValue is not valid (a malformed field, most likely an out-of-range Priority, was poisoned "
                 "rather than rejected at decode)");
  }
  return true;
}

static bool Write(const ServiceContext& context, BACnetObjectIdentifier object, const BACnetPropertyValue& value,
                  const BACnetValueSource* source, BACnetStackErrorContainer& error) {
  if (!CheckDecodeMarks(value, error)) return false;
  // Priority 0 stands for a write that names none. WriteForPeer then chooses the lowest priority
  // if the property is commandable.
  return WriteForPeer(context, object,
                      {value.GetPropertyIdentifier(), value.GetPropertyArrayIndex(), *value.GetValue(), error,
                       value.GetPriority().value_or(0), source},
                      Here());
}

namespace {

// A Reject or an Abort would tell the client that nothing was written.
ErrorAnswer AsError(const BACnetStackErrorContainer& failure) {
  // Only failures that carry an error class and code can be passed on as they are. The other two
  // kinds have neither, so a fixed pair takes their place.
  if (failure.GetKind() == OutcomeKind::reject) return {ErrorClass::services, ErrorCode::invalidTag};
  if (failure.GetKind() == OutcomeKind::abort) return {ErrorClass::device, ErrorCode::operationalProblem};
  return {failure.GetErrorClass(), failure.GetErrorCode()};
}

}  // namespace

std::unique_ptr<BACnetPDU> BACnetWritePropertyMultipleProcessor::Process(
    const ServiceContext& context, const BACnetWritePropertyMultipleRequest& request) {
  // Built once and shared by all writes of the request. The writes get a pointer to it, so it has
  // to outlive the loop.
  const std::optional<BACnetValueSource> source = BuildValueSourceFromNetworkParameters(context.parameters);
  // A writer that Value_Source would not name: the dispatcher answers the empty slot.
  if (!source && HasValueSourceAddress(context.parameters)) return Log().Error("Out of memory");
  // Covers the whole request and not one object: a write to the first object still counts when the
  // second object fails.
  bool hasWritten = false;
  for (const BACnetWriteAccessSpecification& writes : request.GetListOfWriteAccessSpecifications()) {
    const BACnetObjectIdentifier object = writes.GetObjectIdentifier();
    for (const BACnetPropertyValue& value : writes.GetListOfProperties()) {
      // Every write gets a fresh record, so the answer is built from the failure of this write
      // alone.
      BACnetStackErrorContainer failure;
      if (Write(context, object, value, source ? &*source : nullptr, failure)) {
        hasWritten = true;
        continue;
      }
      // If the first write ends in an abort, the client gets that abort. If the third does after
      // two successes, it gets an error of class device with operationalProblem that names the
      // third write. A failure of kind error names its write in either case.
      if (!hasWritten && failure.GetKind() != OutcomeKind::error) {
        return BACnetBusinessLogic::CreateErrorPDU(failure, kService, context.invokeId);
      }
      return BuildWritePropertyMultipleErrorPDU(context.invokeId, AsError(failure),
                                                {object, value.GetPropertyIdentifier(), value.GetPropertyArrayIndex()});
    }
    // Reached only when all writes to this object have succeeded, since a failure returns from
    // inside the inner loop.
    ExtendBackupDeadline(context, object);
  }
  return TryMake<BACnetSimpleACKPDU>(kService, context.invokeId);
}

std::unique_ptr<BACnetPDU> BACnetWritePropertyMultipleProcessor::BuildWritePropertyMultipleErrorPDU(
    uint8_t invokeId, ErrorAnswer error, const BACnetObjectPropertyReference& firstFailedWriteAttempt) {
  auto serviceError =
      TryMake<BACnetWritePropertyMultipleError>(kService, error.errorClass, error.errorCode, firstFailedWriteAttempt);
  if (!serviceError) return Log().Error("Could not create BACnetWritePropertyMultipleError. Out of memory?");
  auto pdu = TryMake<BACnetErrorPDU>();
  if (!pdu) return Log().Error("Could not create BACnetErrorPDU. Out of memory?");
  // On success the PDU owns the service error. On failure the caller gets null, like for the two
  // allocations above.
  if (!pdu->InsertErrorAndTakeOwnership(std::move(serviceError), invokeId)) {
    return Log().Error("Could not insert the WritePropertyMultiple-Error into the Error-PDU");
  }
  return pdu;
}

}  // namespace QVRBACnetStack

/*
 * Records why coding failed and logs it, so that a coding function can do both in its return
 * statement. The overloads with a format write an error line at the context's site and pass the
 * reason to the plain ones, which store it in the error container.
 */
#include "stack/encoding/Failure.h"

namespace QVRBACnetStack {

// A function with `...` cannot hand its arguments on by itself, so each of the six below would repeat these lines.
#define WRITE_ERROR_LINE(site, format)             \
  va_list arguments;                               \
  va_start(arguments, format);                     \
  (site).Write(LogKind::error, format, arguments); \
  va_end(arguments)

Failed Reject(const FailureContext& context, RejectReason reason, const char* format, ...) {
  WRITE_ERROR_LINE(context.site, format);
  return Reject(context.error, reason);
}

Failed Abort(const FailureContext& context, AbortReason reason, const char* format, ...) {
  WRITE_ERROR_LINE(context.site, format);
  return Abort(context.error, reason);
}

Failed Error(const FailureContext& context, ErrorClass errorClass, ErrorCode code, const char* format, ...) {
  WRITE_ERROR_LINE(context.site, format);
  return Error(context.error, errorClass, code);
}

Failed RejectUnlessSet(const FailureContext& context, RejectReason reason, const char* format, ...) {
  WRITE_ERROR_LINE(context.site, format);
  // The line is logged in either case, but a reason already set by a deeper call is kept, as it is
  // closer to the cause.
  return context.error.IsSet() ? Failed() : Reject(context.error, reason);
}

Failed AbortUnlessSet(const FailureContext& context, AbortReason reason, const char* format, ...) {
  WRITE_ERROR_LINE(context.site, format);
  return context.error.IsSet() ? Failed() : Abort(context.error, reason);
}

#undef WRITE_ERROR_LINE

Failed Reject(BACnetStackErrorContainer& error, RejectReason reason) {
  error.SetReject(reason);
  // The empty Failed is what callers return as their own failure result.
  return {};
}

Failed Abort(BACnetStackErrorContainer& error, AbortReason reason) {
  error.SetAbort(reason);
  return {};
}

Failed Error(BACnetStackErrorContainer& error, ErrorClass errorClass, ErrorCode code) {
  error.SetError(errorClass, code);
  return {};
}

Failed AbortOutOfSpace(const FailureContext& context) {
  // BACnetStackMemoryBuffer::Insert takes this reason as a request for more room, so it should not
  // stand for other failures.
  return Abort(context, AbortReason::segmentationNotSupported, "Out of buffer space, segmentation not supported");
}

Failed AbortOutOfMemory(const FailureContext& context) {
  return Abort(context, AbortReason::outOfResources, "Out of memory");
}

}  // namespace QVRBACnetStack

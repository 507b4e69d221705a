#pragma once

#include <source_location>

#include "stack/encoding/BACnetStackErrorContainer.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

// Failing in one line: write the log line, record the outcome, and answer false, 0 or null.
//
//   return Reject(error, RejectReason::invalidTag, "Expected tag [%u]", number);
//   return Abort({error, site}, AbortReason::other, "Invalid primitive");  // under the name of a helper's caller

// The record to fill and the place to report. A bare record converts to it, taking the place of the call.
struct FailureContext {
  FailureContext(BACnetStackErrorContainer& record, std::source_location location = std::source_location::current())
      : error(record), site(location) {}
  FailureContext(BACnetStackErrorContainer& record, const LogSite& place) : error(record), site(place) {}

  BACnetStackErrorContainer& error;
  LogSite site;
};

[[gnu::format(printf, 3, 4)]] Failed Reject(const FailureContext& context, RejectReason reason, const char* format,
                                            ...);
[[gnu::format(printf, 3, 4)]] Failed Abort(const FailureContext& context, AbortReason reason, const char* format, ...);
[[gnu::format(printf, 4, 5)]] Failed Error(const FailureContext& context, ErrorClass errorClass, ErrorCode code,
                                           const char* format, ...);

// For a layer that wraps another: the line is always written, but a reason recorded further in survives.
[[gnu::format(printf, 3, 4)]] Failed RejectUnlessSet(const FailureContext& context, RejectReason reason,
                                                     const char* format, ...);
[[gnu::format(printf, 3, 4)]] Failed AbortUnlessSet(const FailureContext& context, AbortReason reason,
                                                    const char* format, ...);

// Without a log line.
Failed Reject(BACnetStackErrorContainer& error, RejectReason reason);
Failed Abort(BACnetStackErrorContainer& error, AbortReason reason);
Failed Error(BACnetStackErrorContainer& error, ErrorClass errorClass, ErrorCode code);

// An encoder was given no room at all: "Out of buffer space, segmentation not supported", with that abort.
Failed AbortOutOfSpace(const FailureContext& context);
// "Out of memory", with the abort out-of-resources.
Failed AbortOutOfMemory(const FailureContext& context);

}  // namespace QVRBACnetStack

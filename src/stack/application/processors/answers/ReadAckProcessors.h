#pragma once

#include "stack/application/ServiceContext.h"
#include "stack/services/properties/BACnetReadPropertyACK.h"
#include "stack/services/properties/BACnetReadPropertyMultipleACK.h"
#include "stack/services/security/BACnetAuditLogQueryACK.h"

namespace QVRBACnetStack {

// The answers to this stack's own reads. They deliver no values, and record no error: an answer is never answered.

class BACnetReadPropertyAckProcessor {
 public:
  static void Process(const BACnetReadPropertyACK& ack);
};

// Tells the host of each property that could not be read.
class BACnetReadPropertyMultipleAckProcessor {
 public:
  static void Process(const ServiceContext& context, const BACnetReadPropertyMultipleACK& ack);
};

// Decoding the records was all the checking that they need.
class BACnetAuditLogQueryAckProcessor {
 public:
  // Null when the answer held no records that could be decoded.
  static void Process(const BACnetAuditLogQueryACK* ack);
};

}  // namespace QVRBACnetStack

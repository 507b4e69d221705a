#pragma once

#include "stack/apdu/Pdus.h"
#include "stack/application/ServiceContext.h"

namespace QVRBACnetStack {

// The answers to the requests that this stack has sent. Each tells the host, provided that it belongs to such a
// request.

// The data link has ended the request of an acknowledgement already.

class BACnetSimpleAckProcessor {
 public:
  static void Process(const ServiceContext& context, const BACnetSimpleACKPDU& ack);
};

class BACnetComplexAckProcessor {
 public:
  static void Process(const ServiceContext& context, const BACnetComplexACKPDU& ack);
};

// A refusal ends its request here, with the result that the request's owner is to be told.

class BACnetErrorProcessor {
 public:
  static void Process(const ServiceContext& context, const BACnetErrorPDU& pdu);
};

class BACnetRejectProcessor {
 public:
  static void Process(const ServiceContext& context, const BACnetRejectPDU& reject);
};

class BACnetAbortProcessor {
 public:
  static void Process(const ServiceContext& context, const BACnetAbortPDU& abort);
};

}  // namespace QVRBACnetStack

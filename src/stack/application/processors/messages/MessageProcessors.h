#pragma once

#include "stack/application/ServiceContext.h"
#include "stack/services/messages/BACnetPrivateTransfer.h"
#include "stack/services/messages/BACnetTextMessage.h"

namespace QVRBACnetStack {

class BACnetPDU;

// Clauses 16.5 and 16.6: the message goes to the host, which may refuse a confirmed one.
class BACnetTextMessageProcessor {
 public:
  static bool ProcessConfirmed(const ServiceContext& context, const BACnetTextMessage& message);
  static void ProcessUnconfirmed(const ServiceContext& context, const BACnetTextMessage& message);
};

// Clauses 16.2 and 16.3. The stack has no private services.
class BACnetPrivateTransferProcessor {
 public:
  // The refusal, which names the vendor's service. Null when memory runs out.
  static std::unique_ptr<BACnetPDU> ProcessConfirmed(const ServiceContext& context,
                                                     const BACnetPrivateTransfer& request);
  static void ProcessUnconfirmed(const ServiceContext&, const BACnetPrivateTransfer&) {}
};

}  // namespace QVRBACnetStack

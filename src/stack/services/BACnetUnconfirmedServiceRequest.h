#pragma once

#include "stack/encoding/BACnetObjectBase.h"
#include "stack/enums/ServiceChoices.h"

namespace QVRBACnetStack {

// The parameters of an unconfirmed request: what follows the service choice in its PDU.
class BACnetUnconfirmedServiceRequest : public BACnetObjectBase {
 public:
  // An empty request; null for a service that the stack does not know, or when memory runs out.
  static std::unique_ptr<BACnetUnconfirmedServiceRequest> BACnetUnconfirmedRequestFactory(UnconfirmedService choice);

  virtual UnconfirmedService GetServiceChoice() const = 0;
};

}  // namespace QVRBACnetStack

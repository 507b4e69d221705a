#pragma once

#include "stack/encoding/BACnetObjectBase.h"
#include "stack/enums/ServiceChoices.h"

namespace QVRBACnetStack {

// The parameters of a confirmed request: what follows the service choice in its PDU.
class BACnetConfirmedServiceRequest : public BACnetObjectBase {
 public:
  // An empty request. Null when memory runs out, for GetAlarmSummary, which has no parameters, and, with
  // `unsupported` set, for a service that the stack does not know.
  static std::unique_ptr<BACnetConfirmedServiceRequest> BACnetConfirmedRequestFactory(ConfirmedService choice,
                                                                                      bool* unsupported = nullptr);

  virtual ConfirmedService GetServiceChoice() const = 0;
};

}  // namespace QVRBACnetStack
